// The client's API types must be the ones the document gives today.
import assert from 'node:assert/strict';
import test from 'node:test';
import { committedTypes, generatedTypes } from './contract_types.mjs';

test('web/api/schema.gen.ts is generated from the current server/openapi.yaml', async () => {
  assert.ok(
    committedTypes() === (await generatedTypes()),
    'web/api/schema.gen.ts is out of date: run tests/e2e/api/generate-types and commit the result',
  );
});
