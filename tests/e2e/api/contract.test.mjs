// The server publishes the API document it was built with, to anyone, unchanged.
import assert from 'node:assert/strict';
import test from 'node:test';
import { apiDocument } from './contract.mjs';
import { api, startServer } from './helpers.mjs';

test('GET /api/openapi.json answers server/openapi.yaml as JSON, without a session', async () => {
  const server = await startServer();
  try {
    const res = await api(server, 'GET', '/openapi.json');
    assert.equal(res.status, 200);
    assert.match(res.headers.get('content-type'), /^application\/json/);
    assert.deepEqual(res.body, apiDocument);
  } finally {
    await server.stop();
  }
});
