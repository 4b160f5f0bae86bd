// The API document (server/openapi.yaml) as a checker: every JSON answer the suites receive must match
// the schema the document gives for its operation and status, so a field renamed or retyped on either
// side fails the run.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import Ajv2020 from 'ajv/dist/2020.js';
import addFormats from 'ajv-formats';
import YAML from 'yaml';

const here = path.dirname(fileURLToPath(import.meta.url));
export const documentPath = path.resolve(here, '../../../server/openapi.yaml');
export const apiDocument = YAML.parse(readFileSync(documentPath, 'utf8'));

const ajv = new Ajv2020({ strict: false, allErrors: true });
addFormats(ajv);
ajv.addSchema(apiDocument, 'api');

const METHODS = ['get', 'post', 'put', 'patch', 'delete'];
const pointer = (...parts) => parts.map((p) => String(p).replaceAll('~', '~0').replaceAll('/', '~1')).join('/');

// Literal segments win over parameters, as in the server's router.
export const operations = Object.entries(apiDocument.paths)
  .flatMap(([template, item]) =>
    METHODS.filter((m) => item[m]).map((method) => {
      const segments = template.split('/');
      return {
        method: method.toUpperCase(),
        template,
        op: item[method],
        params: segments.filter((s) => s.startsWith('{')).length,
        matches: (p) => {
          const got = p.split('/');
          return got.length === segments.length && segments.every((s, i) => s.startsWith('{') ? got[i] !== '' : s === got[i]);
        },
      };
    }),
  )
  .sort((a, b) => a.params - b.params);

export function findOperation(method, urlPath) {
  const p = urlPath.split('?')[0];
  return operations.find((o) => o.method === method && o.matches(p)) ?? null;
}

const validators = new Map();
function resolveResponse(response) {
  if (response?.$ref) return response.$ref.split('/').slice(1).reduce((n, k) => n[k], apiDocument);
  return response;
}

function validatorFor(o, status) {
  const key = `${o.method} ${o.template} ${status}`;
  if (!validators.has(key)) {
    const responses = o.op.responses;
    const code = responses[String(status)] ? String(status) : responses.default ? 'default' : null;
    let validate = null;
    if (code) {
      const resolved = resolveResponse(responses[code]);
      const schema = resolved?.content?.['application/json']?.schema;
      if (schema) {
        const where = responses[code].$ref
          ? '#' + responses[code].$ref.slice(1) + '/' + pointer('content', 'application/json', 'schema')
          : '#/' + pointer('paths', o.template, o.method.toLowerCase(), 'responses', code, 'content', 'application/json', 'schema');
        validate = ajv.getSchema('api' + where);
      } else validate = 'no-json';
    }
    validators.set(key, { code, validate });
  }
  return validators.get(key);
}

// Throws when a JSON answer breaks the document: an operation or status it does not describe, or a body
// that fails the schema. Answers to paths no operation has (the server's own 404/405) are left alone.
export function checkAnswer(method, urlPath, status, contentType, body) {
  const o = findOperation(method, urlPath);
  if (!o) return;
  const { code, validate } = validatorFor(o, status);
  const where = `${method} ${urlPath} → ${status}`;
  if (!code) throw new Error(`answer not in server/openapi.yaml: ${where} (${o.template} lists ${Object.keys(o.op.responses).join(', ')})`);
  if (!(contentType ?? '').includes('application/json')) return;
  if (validate === 'no-json') throw new Error(`answer in JSON where server/openapi.yaml has none: ${where}`);
  if (!validate(body)) {
    throw new Error(`answer breaks server/openapi.yaml: ${where}\n${ajv.errorsText(validate.errors, { separator: '\n' })}\n${JSON.stringify(body).slice(0, 600)}`);
  }
}
