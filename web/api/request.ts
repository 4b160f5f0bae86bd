// Every server request of the client goes through `request`: one place decides the base URL, the
// credentials and the error shape.
import { apiBase } from './origin';
import { sessionToken } from './session';

/** The one failure of every server request. `message` is the server's error code, or "http_" + status. */
export class ApiError extends Error {
  readonly status: number;
  readonly body: Record<string, unknown>;

  constructor(message: string, status: number, body: Record<string, unknown>) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    this.body = body;
  }
}

export function isApiError(value: unknown): value is ApiError {
  return value instanceof ApiError;
}

export interface RequestOptions {
  method?: string;
  body?: unknown;
  signal?: AbortSignal;
  headers?: Record<string, string>;
  /** Gives up after this long (DEFAULT_TIMEOUT_MS; uploads have none, a large file takes its time). */
  timeoutMs?: number;
}

/**
 * A request on a half-open connection (after sleep, on a network change) would otherwise wait forever and
 * leave whatever waits for it stuck. It fails as `ApiError('timeout', 0)` instead.
 */
export const DEFAULT_TIMEOUT_MS = 60_000;

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function parseErrorBody(text: string): Record<string, unknown> {
  try {
    const parsed: unknown = JSON.parse(text);
    return isPlainObject(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

/** The error of a refused request; shared by `fetch` requests and uploads. */
function refusal(status: number, bodyText: string, token: string | null): ApiError {
  const body = parseErrorBody(bodyText);
  // A token the server no longer accepts is dead everywhere; dropping it sends the user to sign-in.
  // A newer token stored while this request was out (a fresh sign-in) is not the one refused.
  if (status === 401 && token && sessionToken.get() === token) sessionToken.clear();
  const code = typeof body.error === 'string' && body.error ? body.error : `http_${status}`;
  return new ApiError(code, status, body);
}

export async function request<T = unknown>(path: string, options: RequestOptions = {}): Promise<T> {
  const token = sessionToken.get();
  const form = typeof FormData !== 'undefined' && options.body instanceof FormData;
  const hasBody = options.body !== undefined && options.body !== null;
  const headers: Record<string, string> = { accept: 'application/json' };
  if (hasBody && !form) headers['content-type'] = 'application/json';
  if (token) headers.authorization = `Bearer ${token}`;
  Object.assign(headers, options.headers);

  const init: RequestInit = { method: options.method ?? 'GET', credentials: 'include', headers };
  if (hasBody) init.body = form ? (options.body as FormData) : JSON.stringify(options.body);
  const limit = options.timeoutMs ?? (form ? 0 : DEFAULT_TIMEOUT_MS);
  const controller = new AbortController();
  let timedOut = false;
  const timer =
    limit > 0
      ? setTimeout(() => {
          timedOut = true;
          controller.abort();
        }, limit)
      : null;
  const outer = options.signal;
  const forward = () => controller.abort();
  if (outer?.aborted) controller.abort();
  outer?.addEventListener('abort', forward);
  init.signal = controller.signal;

  try {
    return await answer<T>(await fetch(apiBase() + path, init), token);
  } catch (error) {
    if (timedOut) throw new ApiError('timeout', 0, {});
    throw error;
  } finally {
    if (timer !== null) clearTimeout(timer);
    outer?.removeEventListener('abort', forward);
  }
}

async function answer<T>(response: Response, token: string | null): Promise<T> {
  if (!response.ok) throw refusal(response.status, await response.text().catch(() => ''), token);
  if (response.status === 204) return undefined as T;
  return (await response.json()) as T;
}

export interface UploadOptions {
  /** Called as the body goes out, with the bytes sent and the total. */
  onProgress?(sent: number, total: number): void;
  /** Aborting stops the transfer at once; the promise rejects with an `AbortError`. */
  signal?: AbortSignal;
}

/**
 * Sends one file as a multipart form with a part named "file". It goes through XMLHttpRequest, the one
 * browser request that reports how much of its body has gone out, so a large file shows its progress.
 */
export function upload<T = unknown>(path: string, file: Blob, options: UploadOptions = {}): Promise<T> {
  const token = sessionToken.get();
  const form = new FormData();
  form.append('file', file);
  return new Promise<T>((resolve, reject) => {
    const { signal, onProgress } = options;
    if (signal?.aborted) {
      reject(new DOMException('The upload was cancelled', 'AbortError'));
      return;
    }
    const xhr = new XMLHttpRequest();
    xhr.open('POST', apiBase() + path);
    xhr.withCredentials = true;
    xhr.setRequestHeader('accept', 'application/json');
    if (token) xhr.setRequestHeader('authorization', `Bearer ${token}`);
    const abort = () => xhr.abort();
    const done = () => signal?.removeEventListener('abort', abort);
    signal?.addEventListener('abort', abort);
    if (onProgress) {
      xhr.upload.addEventListener('progress', (e) =>
        onProgress(e.loaded, e.lengthComputable ? e.total : file.size),
      );
    }
    xhr.addEventListener('load', () => {
      done();
      if (xhr.status < 200 || xhr.status >= 300) {
        reject(refusal(xhr.status, xhr.responseText, token));
        return;
      }
      try {
        resolve(
          (xhr.status === 204 || xhr.responseText === '' ? undefined : JSON.parse(xhr.responseText)) as T,
        );
      } catch {
        reject(new ApiError('bad_response', xhr.status, {}));
      }
    });
    xhr.addEventListener('error', () => {
      done();
      reject(new TypeError('The upload could not reach the server'));
    });
    xhr.addEventListener('abort', () => {
      done();
      reject(new DOMException('The upload was cancelled', 'AbortError'));
    });
    xhr.send(form);
  });
}

export function isAbort(error: unknown): boolean {
  return error instanceof DOMException && error.name === 'AbortError';
}

/** The request operations; all resolve with the parsed JSON (nothing for 204) and raise `ApiError`. */
export const api = {
  get: <T = unknown>(path: string, signal?: AbortSignal) => request<T>(path, signal ? { signal } : {}),
  post: <T = unknown>(path: string, body?: unknown, options: Pick<RequestOptions, 'timeoutMs'> = {}) =>
    request<T>(path, { ...options, method: 'POST', body }),
  patch: <T = unknown>(path: string, body?: unknown) => request<T>(path, { method: 'PATCH', body }),
  put: <T = unknown>(path: string, body?: unknown) => request<T>(path, { method: 'PUT', body }),
  del: <T = unknown>(path: string) => request<T>(path, { method: 'DELETE' }),
  upload,
};
