// Line parser for the Server-Sent Events transport. Bytes may arrive split anywhere, including inside a
// UTF-8 sequence or between the CR and LF of a line end, so both are carried over to the next chunk.

export class SseLineParser {
  private readonly decoder = new TextDecoder('utf-8');
  private buffer = '';
  private data: string[] = [];
  private atStart = true;

  constructor(private readonly onData: (data: string) => void) {}

  pushBytes(bytes: Uint8Array): void {
    this.pushText(this.decoder.decode(bytes, { stream: true }));
  }

  pushText(text: string): void {
    if (this.atStart && text.length > 0) {
      this.atStart = false;
      if (text.charCodeAt(0) === 0xfeff) text = text.slice(1);
    }
    this.buffer += text;
    let start = 0;
    const buffer = this.buffer;
    for (;;) {
      let i = start;
      while (i < buffer.length && buffer[i] !== '\n' && buffer[i] !== '\r') i++;
      if (i >= buffer.length) break;
      if (buffer[i] === '\r' && i === buffer.length - 1) break; // an LF may follow in the next chunk
      this.line(buffer.slice(start, i));
      start = buffer[i] === '\r' && buffer[i + 1] === '\n' ? i + 2 : i + 1;
    }
    this.buffer = buffer.slice(start);
  }

  private line(line: string): void {
    if (line === '') {
      if (this.data.length > 0) {
        const data = this.data.join('\n');
        this.data = [];
        this.onData(data);
      }
      return;
    }
    if (line.startsWith(':')) return;
    const colon = line.indexOf(':');
    const field = colon < 0 ? line : line.slice(0, colon);
    if (field !== 'data') return;
    let value = colon < 0 ? '' : line.slice(colon + 1);
    if (value.startsWith(' ')) value = value.slice(1);
    this.data.push(value);
  }
}
