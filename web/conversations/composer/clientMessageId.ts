// The id a send carries so the server can recognise a retry of the same message and store it once.

function randomUuid(): string {
  const c = globalThis.crypto;
  // randomUUID exists only in secure contexts; an http page still has getRandomValues.
  if (typeof c?.randomUUID === 'function') return c.randomUUID();
  const bytes = new Uint8Array(16);
  c.getRandomValues(bytes);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = [...bytes].map((b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export function newClientMessageId(uuid: () => string = randomUuid): string {
  return `m_${uuid().replace(/-/g, '').toLowerCase().slice(0, 30)}`;
}

/** One per composer: the same content asks for the same id until a send of it succeeds. */
export class ClientMessageIdSource {
  private remembered: { signature: string; id: string } | null = null;

  constructor(private readonly uuid: () => string = randomUuid) {}

  next(scope: string, text: string, attachmentKeys: readonly string[]): string {
    const signature = JSON.stringify([scope, text, attachmentKeys]);
    if (this.remembered?.signature === signature) return this.remembered.id;
    const id = newClientMessageId(this.uuid);
    this.remembered = { signature, id };
    return id;
  }

  complete(): void {
    this.remembered = null;
  }
}
