// Decoder for the binary event frames (Protocol Buffers wire format). Hand-written with a fixed field table
// per event kind so the hot events (messages, typing, presence) skip JSON parsing altogether. The reader
// works on the received bytes in place: a sub-message is the same buffer bounded by its length.
import { PRESENCE_STATUSES, type StreamEvent } from './events';

export type CodecErrorKind = 'malformed' | 'bad_json' | 'empty';

export class CodecError extends Error {
  constructor(
    readonly kind: CodecErrorKind,
    message: string,
  ) {
    super(message);
    this.name = 'CodecError';
  }
}

const malformed = (message: string) => new CodecError('malformed', message);

const utf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

export class WireReader {
  pos: number;
  end: number;

  constructor(
    readonly bytes: Uint8Array,
    start = 0,
    end = bytes.length,
  ) {
    this.pos = start;
    this.end = end;
  }

  get done(): boolean {
    return this.pos >= this.end;
  }

  /**
   * Up to seven bytes (49 bits) are summed exactly with plain arithmetic; longer varints are read as a
   * 64-bit two's-complement number and rounded to the nearest double.
   */
  varint(): number {
    const bytes = this.bytes;
    if (this.pos < this.end && bytes[this.pos]! < 0x80) return bytes[this.pos++]!;
    let value = 0;
    let scale = 1;
    for (let i = 0; i < 7; i++) {
      if (this.pos >= this.end) throw malformed('truncated varint');
      const b = bytes[this.pos++]!;
      value += (b & 0x7f) * scale;
      if (b < 0x80) return value;
      scale *= 128;
    }
    return this.longVarint(value);
  }

  private longVarint(low49: number): number {
    const bytes = this.bytes;
    // Bits 0..48 are in low49; split them into 32-bit halves and continue with bits 49..63.
    let lo = low49 % 0x100000000;
    let hi = Math.floor(low49 / 0x100000000);
    let shift = 49 - 32;
    for (let i = 7; i < 10; i++) {
      if (this.pos >= this.end) throw malformed('truncated varint');
      const b = bytes[this.pos++]!;
      if (i === 9) {
        if (b & 0x80) throw malformed('varint too long');
        if (b > 1) throw malformed('varint overflow');
      }
      hi = (hi | ((b & 0x7f) << shift)) >>> 0;
      shift += 7;
      if (b < 0x80) break;
    }
    lo >>>= 0;
    if (hi & 0x80000000) {
      // Negative: two's complement of the 64-bit value.
      const nlo = (~lo + 1) >>> 0;
      const nhi = (~hi + (nlo === 0 ? 1 : 0)) >>> 0;
      return -(nhi * 0x100000000 + nlo);
    }
    return hi * 0x100000000 + lo;
  }

  length(): number {
    const n = this.varint();
    if (n < 0 || n > this.end - this.pos) throw malformed('length out of range');
    return n;
  }

  string(): string {
    const n = this.length();
    const start = this.pos;
    this.pos += n;
    return decodeUtf8(this.bytes, start, this.pos);
  }

  /** A bounded view over the next length-delimited value. */
  sub(): WireReader {
    const n = this.length();
    const start = this.pos;
    this.pos += n;
    return new WireReader(this.bytes, start, this.pos);
  }

  /** Reads a tag; `field` and `wire` hold its parts afterwards (no allocation on the hot path). */
  field = 0;
  wire = 0;

  tag(): void {
    const tag = this.varint();
    if (tag <= 0) throw malformed('bad tag');
    this.field = Math.floor(tag / 8);
    this.wire = tag % 8;
  }

  skip(wire: number): void {
    switch (wire) {
      case 0:
        this.varint();
        return;
      case 1:
        if (this.end - this.pos < 8) throw malformed('truncated fixed64');
        this.pos += 8;
        return;
      case 2: {
        // Read the length first: `pos += length()` would add to the position from before the read.
        const n = this.length();
        this.pos += n;
        return;
      }
      case 5:
        if (this.end - this.pos < 4) throw malformed('truncated fixed32');
        this.pos += 4;
        return;
      default:
        throw malformed(`unsupported wire type ${wire}`);
    }
  }
}

// Strings up to this many bytes are decoded here: the platform decoder's fixed cost per call is larger
// than the work for an id, a handle or a chat line, and a frame carries a dozen of them.
const SHORT_STRING_LIMIT = 512;

/** Strict UTF-8, with the platform decoder's rules: overlong forms, surrogates and values past U+10FFFF are refused. */
export function decodeUtf8(bytes: Uint8Array, start: number, end: number): string {
  if (end - start <= SHORT_STRING_LIMIT) return decodeShort(bytes, start, end);
  try {
    return utf8.decode(bytes.subarray(start, end));
  } catch {
    throw malformed('invalid UTF-8');
  }
}

function decodeShort(bytes: Uint8Array, start: number, end: number): string {
  let out = '';
  let i = start;
  while (i < end) {
    const b0 = bytes[i]!;
    if (b0 < 0x80) {
      out += String.fromCharCode(b0);
      i++;
      continue;
    }
    let need: number;
    let lower = 0x80;
    let upper = 0xbf;
    let cp: number;
    if (b0 >= 0xc2 && b0 <= 0xdf) {
      need = 1;
      cp = b0 & 0x1f;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
      need = 2;
      cp = b0 & 0x0f;
      if (b0 === 0xe0) lower = 0xa0;
      else if (b0 === 0xed) upper = 0x9f;
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
      need = 3;
      cp = b0 & 0x07;
      if (b0 === 0xf0) lower = 0x90;
      else if (b0 === 0xf4) upper = 0x8f;
    } else {
      throw malformed('invalid UTF-8');
    }
    if (end - i <= need) throw malformed('invalid UTF-8');
    for (let k = 1; k <= need; k++) {
      const b = bytes[i + k]!;
      if (b < lower || b > upper) throw malformed('invalid UTF-8');
      lower = 0x80;
      upper = 0xbf;
      cp = (cp << 6) | (b & 0x3f);
    }
    i += need + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += String.fromCharCode(0xd800 | (cp >> 10), 0xdc00 | (cp & 0x3ff));
    } else {
      out += String.fromCharCode(cp);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------------------
// Field tables

type Kind =
  | 'string'
  | 'optString'
  | 'strings'
  | 'uint'
  | 'optUint'
  | 'bool'
  | 'ts'
  | 'optTs'
  | 'json'
  | 'presence'
  | 'message';

interface Field {
  name: string;
  kind: Kind;
  /** For sub-messages. */
  schema?: Schema;
  /** For sub-messages: whether a missing one appears with defaults (else the member is absent). */
  always?: boolean;
}

interface Schema {
  type: string;
  fields: Array<Field | undefined>;
  list: Field[];
}

function schema(type: string, fields: Record<number, Field>): Schema {
  const table: Array<Field | undefined> = [];
  for (const [n, f] of Object.entries(fields)) table[Number(n)] = f;
  return { type, fields: table, list: Object.values(fields) };
}

const f = (name: string, kind: Kind, extra: Partial<Field> = {}): Field => ({ name, kind, ...extra });

const resumeSchema = schema('', {
  1: f('v', 'uint'),
  2: f('resume', 'bool'),
  3: f('workspaceId', 'string'),
  4: f('cursor', 'optString'),
});

const messageSchema = schema('', {
  1: f('id', 'string'),
  2: f('conversationId', 'string'),
  3: f('memberId', 'string'),
  4: f('parentId', 'optString'),
  5: f('bodyMd', 'string'),
  6: f('attachmentsJson', 'json'),
  7: f('mentions', 'strings'),
  8: f('ts', 'ts'),
  9: f('reactions', 'json'),
  10: f('replyCount', 'uint'),
  11: f('seq', 'optUint'),
});

const BODIES: Array<Schema | undefined> = [];
const body = (n: number, s: Schema) => (BODIES[n] = s);

body(
  10,
  schema('hello', {
    1: f('memberId', 'string'),
    2: f('userId', 'string'),
    3: f('subscribedConversations', 'strings'),
    4: f('rt', 'message', { schema: resumeSchema }),
  }),
);
body(11, schema('resume.ok', { 1: f('replayed', 'uint'), 2: f('cursor', 'string') }));
body(12, schema('resume.resync', { 1: f('reason', 'string'), 2: f('cursor', 'optString') }));
body(13, schema('ping', {}));
body(
  20,
  schema('message.new', {
    1: f('conversationId', 'string'),
    2: f('message', 'message', { schema: messageSchema, always: true }),
  }),
);
body(
  21,
  schema('message.edited', {
    1: f('conversationId', 'string'),
    2: f('messageId', 'string'),
    3: f('bodyMd', 'string'),
    4: f('editedAt', 'ts'),
  }),
);
body(22, schema('message.deleted', { 1: f('conversationId', 'string'), 2: f('messageId', 'string') }));
body(
  23,
  schema('reaction.toggled', {
    1: f('conversationId', 'string'),
    2: f('messageId', 'string'),
    3: f('memberId', 'string'),
    4: f('emoji', 'string'),
    5: f('added', 'bool'),
  }),
);
body(24, schema('typing', { 1: f('conversationId', 'string'), 2: f('memberId', 'string') }));
body(25, schema('presence.update', { 1: f('memberId', 'string'), 2: f('status', 'presence') }));
body(
  26,
  schema('conversation.read', {
    1: f('conversationId', 'string'),
    2: f('memberId', 'string'),
    3: f('lastReadAt', 'optTs'),
    4: f('unread', 'bool'),
  }),
);
body(
  27,
  schema('agent.run.started', {
    1: f('conversationId', 'optString'),
    2: f('agentId', 'string'),
    3: f('agentName', 'optString'),
    4: f('agentHandle', 'optString'),
    5: f('runId', 'string'),
    6: f('trigger', 'string'),
  }),
);
body(
  28,
  schema('agent.run.finished', {
    1: f('conversationId', 'optString'),
    2: f('agentId', 'string'),
    3: f('runId', 'string'),
    4: f('status', 'string'),
  }),
);

const GENERIC_BODY = 99;

function wireTypeOf(kind: Kind): number {
  return kind === 'string' ||
    kind === 'optString' ||
    kind === 'strings' ||
    kind === 'json' ||
    kind === 'message'
    ? 2
    : 0;
}

const EPOCH_ISO = '1970-01-01T00:00:00.000Z';
const DAY_MS = 86_400_000;
const MIN_MS = -62_167_219_200_000; // 0000-01-01T00:00:00.000Z
const MAX_MS = 253_402_300_799_999; // 9999-12-31T23:59:59.999Z

const pad2 = (n: number) => (n < 10 ? '0' : '') + n;
const pad3 = (n: number) => (n < 10 ? '00' : n < 100 ? '0' : '') + n;

/**
 * Milliseconds since the epoch as ISO 8601 UTC text with three fraction digits, or null outside the years
 * 0 to 9999. Computed directly from the day count: formatting through `Date` costs more than decoding the
 * rest of a message frame.
 */
export function isoFromMillis(ms: number): string | null {
  if (ms === 0) return EPOCH_ISO;
  if (!(ms >= MIN_MS && ms <= MAX_MS)) return null;
  const t = Math.floor(ms);
  const days = Math.floor(t / DAY_MS);
  let rest = t - days * DAY_MS;
  const hour = Math.floor(rest / 3_600_000);
  rest -= hour * 3_600_000;
  const minute = Math.floor(rest / 60_000);
  rest -= minute * 60_000;
  const second = Math.floor(rest / 1000);
  const milli = rest - second * 1000;
  // Civil date from days since 1970-01-01 (proleptic Gregorian calendar, eras of 400 years).
  const z = days + 719_468;
  const era = Math.floor(z / 146_097);
  const doe = z - era * 146_097;
  const yoe = Math.floor(
    (doe - Math.floor(doe / 1460) + Math.floor(doe / 36_524) - Math.floor(doe / 146_096)) / 365,
  );
  const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
  const mp = Math.floor((5 * doy + 2) / 153);
  const day = doy - Math.floor((153 * mp + 2) / 5) + 1;
  const month = mp < 10 ? mp + 3 : mp - 9;
  const year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  const yyyy = year < 10 ? '000' + year : year < 100 ? '00' + year : year < 1000 ? '0' + year : String(year);
  return `${yyyy}-${pad2(month)}-${pad2(day)}T${pad2(hour)}:${pad2(minute)}:${pad2(second)}.${pad3(milli)}Z`;
}

function jsonList(text: string): unknown {
  if (text === '' || text === '[]') return [];
  try {
    return JSON.parse(text);
  } catch {
    throw new CodecError('bad_json', 'a JSON list field does not parse');
  }
}

function defaults(target: Record<string, unknown>, s: Schema): void {
  for (const field of s.list) {
    switch (field.kind) {
      case 'string':
        target[field.name] = '';
        break;
      case 'optString':
      case 'optTs':
      case 'presence':
        target[field.name] = null;
        break;
      case 'strings':
      case 'json':
        target[field.name] = [];
        break;
      case 'uint':
        target[field.name] = 0;
        break;
      case 'bool':
        target[field.name] = false;
        break;
      case 'ts':
        target[field.name] = EPOCH_ISO;
        break;
      case 'message':
        if (field.always)
          target[field.name] = decodeMessage(new WireReader(new Uint8Array(0)), field.schema!);
        break;
      case 'optUint':
        break;
    }
  }
}

function decodeMessage(reader: WireReader, s: Schema): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  defaults(out, s);
  let repeated: Record<string, string[]> | null = null;
  while (!reader.done) {
    reader.tag();
    const field = reader.field;
    const wire = reader.wire;
    const spec = s.fields[field];
    if (!spec) {
      reader.skip(wire);
      continue;
    }
    if (wire !== wireTypeOf(spec.kind)) throw malformed(`field ${field} has wire type ${wire}`);
    switch (spec.kind) {
      case 'string':
      case 'optString':
        out[spec.name] = reader.string();
        break;
      case 'strings': {
        repeated ??= {};
        (repeated[spec.name] ??= []).push(reader.string());
        break;
      }
      case 'json':
        out[spec.name] = jsonList(reader.string());
        break;
      case 'uint':
      case 'optUint':
        out[spec.name] = reader.varint();
        break;
      case 'bool':
        out[spec.name] = reader.varint() !== 0;
        break;
      case 'ts':
      case 'optTs':
        out[spec.name] = isoFromMillis(reader.varint());
        break;
      case 'presence': {
        const n = reader.varint();
        out[spec.name] = n >= 1 && n <= PRESENCE_STATUSES.length ? PRESENCE_STATUSES[n - 1]! : null;
        break;
      }
      case 'message': {
        const sub = reader.sub();
        out[spec.name] =
          spec.schema === messageSchema ? decodeMessageBody(sub) : decodeMessage(sub, spec.schema!);
        break;
      }
    }
  }
  if (repeated) Object.assign(out, repeated);
  return out;
}

/**
 * The message record of "message.new", decoded without the generic table walk: it is by far the most
 * frequent body, and a fixed object shape keeps the decoded messages cheap for the caches that hold them.
 */
function decodeMessageBody(reader: WireReader): Record<string, unknown> {
  let id = '';
  let conversationId = '';
  let memberId = '';
  let parentId: string | null = null;
  let bodyMd = '';
  let attachmentsJson: unknown = [];
  const mentions: string[] = [];
  let ts: string | null = EPOCH_ISO;
  let reactions: unknown = [];
  let replyCount = 0;
  let seq: number | undefined;
  while (!reader.done) {
    reader.tag();
    const { field, wire } = reader;
    const spec = messageSchema.fields[field];
    if (!spec) {
      reader.skip(wire);
      continue;
    }
    if (wire !== wireTypeOf(spec.kind)) throw malformed(`field ${field} has wire type ${wire}`);
    switch (field) {
      case 1:
        id = reader.string();
        break;
      case 2:
        conversationId = reader.string();
        break;
      case 3:
        memberId = reader.string();
        break;
      case 4:
        parentId = reader.string();
        break;
      case 5:
        bodyMd = reader.string();
        break;
      case 6:
        attachmentsJson = jsonList(reader.string());
        break;
      case 7:
        mentions.push(reader.string());
        break;
      case 8:
        ts = isoFromMillis(reader.varint());
        break;
      case 9:
        reactions = jsonList(reader.string());
        break;
      case 10:
        replyCount = reader.varint();
        break;
      case 11:
        seq = reader.varint();
        break;
    }
  }
  const message: Record<string, unknown> = {
    id,
    conversationId,
    memberId,
    parentId,
    bodyMd,
    attachmentsJson,
    mentions,
    ts,
    reactions,
    replyCount,
  };
  if (seq !== undefined) message.seq = seq;
  return message;
}

function decodeGeneric(reader: WireReader): StreamEvent {
  let json = '';
  while (!reader.done) {
    reader.tag();
    const { field, wire } = reader;
    if (field === 1 || field === 2) {
      if (wire !== 2) throw malformed(`field ${field} has wire type ${wire}`);
      const text = reader.string();
      if (field === 2) json = text;
    } else {
      reader.skip(wire);
    }
  }
  let parsed: unknown;
  try {
    parsed = JSON.parse(json);
  } catch {
    throw new CodecError('bad_json', 'generic event carries invalid JSON');
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) {
    throw new CodecError('bad_json', 'generic event is not an object');
  }
  return parsed as StreamEvent;
}

function decodeBody(number: number, reader: WireReader): StreamEvent {
  if (number === GENERIC_BODY) return decodeGeneric(reader);
  const s = BODIES[number]!;
  const event = decodeMessage(reader, s) as StreamEvent;
  event.type = s.type;
  return event;
}

/** Decodes one binary frame into an event; raises `CodecError` for anything malformed. */
export function decodeFrame(bytes: Uint8Array): StreamEvent {
  const reader = new WireReader(bytes);
  let cursor = '';
  let body: { number: number; start: number; end: number } | null = null;
  while (!reader.done) {
    reader.tag();
    const { field, wire } = reader;
    const isBody = BODIES[field] !== undefined || field === GENERIC_BODY;
    if (field !== 1 && !isBody) {
      reader.skip(wire);
      continue;
    }
    if (wire !== 2) throw malformed(`field ${field} has wire type ${wire}`);
    if (field === 1) {
      cursor = reader.string();
    } else {
      // Only the last body counts, so earlier ones are not decoded at all.
      const n = reader.length();
      body = { number: field, start: reader.pos, end: reader.pos + n };
      reader.pos += n;
    }
  }
  if (!body) throw new CodecError('empty', 'frame has no known body');
  const event = decodeBody(body.number, new WireReader(bytes, body.start, body.end));
  if (cursor !== '') event._c = cursor;
  return event;
}
