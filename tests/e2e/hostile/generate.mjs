// Request material for the hostile run: a valid value for a schema, and the ways to break it.

// mulberry32: small, fast and the same on every machine, so a seed names one exact run.
export function rng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const typeOf = (schema) => (Array.isArray(schema?.type) ? schema.type.find((t) => t !== 'null') : schema?.type);

// A value the schema accepts (the first enum member, one item per array, every listed property).
export function sampleOf(schema, depth = 0) {
  if (!schema || depth > 6) return null;
  if (schema.const !== undefined) return schema.const;
  if (schema.enum) return schema.enum[0];
  switch (typeOf(schema)) {
    case 'string':
      return schema.format === 'date-time' ? '2026-01-02T03:04:05.000Z' : 'hostile sample';
    case 'integer':
      return 1;
    case 'number':
      return 1.5;
    case 'boolean':
      return true;
    case 'array':
      return [sampleOf(schema.items, depth + 1)];
    case 'object': {
      const out = {};
      for (const [k, v] of Object.entries(schema.properties ?? {})) out[k] = sampleOf(v, depth + 1);
      return out;
    }
    default:
      return 'hostile sample';
  }
}

// Strings that have broken parsers, validators, logs and databases before.
export const hostileStrings = [
  '',
  ' ',
  'x'.repeat(200_000),
  'a\u0000b',
  '\u202eevil\u202c',
  '\u2066\u2067\u2068\u2069',
  '\ufeff',
  '😀'.repeat(5000),
  'e\u0301'.repeat(1000),
  "'; DROP TABLE users; --",
  '%00%2e%2e%2f',
  '../../../../etc/passwd',
  '<script>alert(1)</script>',
  '${jndi:x}{{7*7}}',
  '\r\nSet-Cookie: x=1',
  '2026-13-45T99:99:99Z',
];
const hostileNumbers = [-1, 0, -0, 1e308, -1e308, 2 ** 53 + 1, 2 ** 63, -(2 ** 63), 0.5, 1e-320];
const wrongTypes = [null, true, 17, 'text', [], {}, [[[]]], { nested: { deeper: {} } }];

// Raw JSON texts that a JSON.stringify cannot produce: unpaired surrogates, out-of-range numbers,
// deep nesting, broken syntax, invalid UTF-8.
export const rawBodies = [
  { label: 'unpaired high surrogate', raw: '{"bodyMd":"\\ud800","name":"\\ud800x","title":"\\udbff"}' },
  { label: 'unpaired low surrogate', raw: '{"bodyMd":"\\udc00","name":"x\\udfff","email":"\\udc00@x"}' },
  { label: 'escaped NUL', raw: '{"bodyMd":"a\\u0000b","name":"\\u0000","title":"\\u0000"}' },
  { label: 'number past double', raw: '{"position":1e400,"progress":-1e400,"limit":1e400}' },
  { label: 'huge integer', raw: '{"position":123456789012345678901234567890,"seq":-99999999999999999999}' },
  { label: 'deep arrays', raw: '['.repeat(20000) + ']'.repeat(20000) },
  { label: 'deep objects', raw: '{"a":'.repeat(20000) + '1' + '}'.repeat(20000) },
  { label: 'unclosed', raw: '{"bodyMd":"x"' },
  { label: 'not an object', raw: '[1,2,3]' },
  { label: 'bare string', raw: '"text"' },
  { label: 'NaN', raw: '{"position":NaN}' },
  { label: 'duplicate keys', raw: '{"title":"a","title":{"x":1}}' },
  { label: 'invalid UTF-8', raw: Buffer.from([0x7b, 0x22, 0x6e, 0x61, 0x6d, 0x65, 0x22, 0x3a, 0x22, 0xc3, 0x28, 0xff, 0x22, 0x7d]) },
  { label: 'form body', raw: 'a=1&b=2', contentType: 'application/x-www-form-urlencoded' },
  { label: 'empty multipart', raw: '--x--\r\n', contentType: 'multipart/form-data; boundary=x' },
];

// Every way to break one body: missing and extra fields, wrong types, hostile strings and numbers per
// property, and the raw texts.
export function bodyVariants(schema, valid) {
  const out = [
    { label: 'empty object', body: {} },
    { label: 'extra fields', body: { ...(valid ?? {}), extra: 'x', ['__proto__']: { polluted: true }, constructor: { prototype: {} } } },
    ...rawBodies,
  ];
  const props = Object.entries(schema?.properties ?? {});
  for (const [name, prop] of props) {
    const without = { ...(valid ?? {}) };
    delete without[name];
    out.push({ label: `missing ${name}`, body: without });
    for (const w of wrongTypes) out.push({ label: `${name} as ${JSON.stringify(w).slice(0, 20)}`, body: { ...valid, [name]: w } });
    const t = typeOf(prop);
    if (t === 'string' || t === 'array')
      for (const s of hostileStrings)
        out.push({ label: `${name} hostile string ${JSON.stringify(s.slice(0, 12))}`, body: { ...valid, [name]: t === 'array' ? [s] : s } });
    if (t === 'number' || t === 'integer')
      for (const n of hostileNumbers) out.push({ label: `${name} = ${n}`, body: { ...valid, [name]: n } });
  }
  return out;
}

// Query strings for reads: paging and search parameters out of range or malformed.
export function queryVariants() {
  const q = (s) => ({ label: `query ${s.slice(0, 30)}`, query: '?' + s });
  return [
    q('limit=-1'),
    q('limit=999999999999999999999'),
    q('limit=abc'),
    q('before=%00'),
    q('before=' + 'z'.repeat(5000)),
    q('cursor=!!!!'),
    q('cursor=' + encodeURIComponent('{"a":1}')),
    q('q=' + encodeURIComponent('"' + '('.repeat(500))),
    q('q=' + encodeURIComponent('* OR 1=1 -- NEAR/ ^ "')),
    q('url=' + encodeURIComponent('http://127.0.0.1:1/')),
    q('url=' + encodeURIComponent('file:///etc/passwd')),
    q('around=%ff%fe&after=-5&before=99999'),
    q('a=1&a=2&a[]=3&%zz=4'),
  ];
}

// Path segments that stand in for ids: too long, encoded separators, NUL, dots, unicode.
export const hostileSegments = [
  'x'.repeat(5000),
  '%00',
  '..',
  '%2e%2e%2f%2e%2e',
  '%ff%fe',
  encodeURIComponent('\u202e'),
  encodeURIComponent('😀'),
  '-1',
  '99999999999999999999999',
  encodeURIComponent("' OR '1'='1"),
];
