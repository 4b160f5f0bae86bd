// The web client's request and answer types, generated from server/openapi.yaml (openapi-typescript).
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import openapiTS, { astToString } from 'openapi-typescript';
import { apiDocument } from './contract.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const typesPath = path.resolve(here, '../../../web/api/schema.gen.ts');

const HEADER =
  '// Generated from server/openapi.yaml by tests/e2e/api/generate-types (openapi-typescript). Do not edit:\n' +
  '// change the document and run the generator; the API suite fails while this file is out of date.\n\n';

export async function generatedTypes() {
  const ast = await openapiTS(apiDocument, { alphabetize: true });
  return HEADER + '/* eslint-disable */\n' + astToString(ast);
}

export async function writeTypes() {
  writeFileSync(typesPath, await generatedTypes());
  console.log(`wrote ${path.relative(process.cwd(), typesPath)}`);
}

export function committedTypes() {
  return readFileSync(typesPath, 'utf8');
}
