// The REST API's types, taken from the server's API document (server/openapi.yaml) through the generated
// schema.gen.ts: a field renamed on the server changes these types, and the compiler finds every use.
import type { components, operations, paths } from './schema.gen';

/** A shared schema of the document by name: `Schema<'Message'>`. */
export type Schema<Name extends keyof components['schemas']> = components['schemas'][Name];

type Method = 'get' | 'post' | 'put' | 'patch' | 'delete';
type OperationOf<P extends keyof paths, M extends Method> = paths[P][M] extends infer O
  ? O extends { responses: unknown }
    ? O
    : never
  : never;
type JsonOf<R> = R extends { content: { 'application/json': infer B } } ? B : never;

/** The JSON body of an operation's success answer: `Answer<'/api/me', 'get'>`. */
export type Answer<P extends keyof paths, M extends Method> = OperationOf<P, M>['responses'] extends infer Rs
  ? JsonOf<Rs[Extract<keyof Rs, 200 | 201>]>
  : never;

/** The JSON request body of an operation: `RequestBody<'/api/tasks', 'post'>`. */
export type RequestBody<P extends keyof paths, M extends Method> =
  OperationOf<P, M> extends { requestBody?: { content: { 'application/json': infer B } } } ? B : never;

export type { operations };
