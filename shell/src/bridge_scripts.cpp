/*
 * Supplies the JavaScript of a two-part bridge between the page and the native shell, joined by
 * window.postMessage. The page script's invoke stores its promise callbacks under a new id and
 * posts a to-shell message; the isolated script hands that to the native handler and posts back a
 * reply with the same id, which settles the promise. Events travel one way, from
 * emit_function_body through __kestruneEmit to the page's listeners.
 */
#include "shell/bridge_scripts.hpp"

namespace shell {

// Arguments that postMessage cannot clone make it throw, so invoke drops the pending entry and
// rejects. listen wraps each handler in a new function because a Set merges duplicates: a handler
// added twice runs twice, and each returned function removes its own entry. A throwing handler is
// rethrown from a timer so the others still run.
std::string_view page_bridge_script() {
  return R"JS((() => {
  'use strict';
  if (window.top !== window || window.__KESTRUNE__) return;
  const ORIGIN = 'kestrune://localhost';
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;
  const toText = (reason) => {
    if (typeof reason === 'string') return reason;
    if (reason && typeof reason.message === 'string') return reason.message;
    return String(reason);
  };
  window.addEventListener('message', (ev) => {
    if (ev.source !== window || ev.origin !== ORIGIN) return;
    const m = ev.data;
    if (!m || typeof m !== 'object' || m.kestrune !== 'to-page') return;
    if (m.kind === 'reply') {
      const call = pending.get(m.id);
      if (!call) return;
      pending.delete(m.id);
      if (m.ok) call.resolve(m.value); else call.reject(toText(m.error));
    } else if (m.kind === 'event') {
      const handlers = listeners.get(m.event);
      if (!handlers) return;
      for (const handler of Array.from(handlers)) {
        try { handler(m.payload); } catch (err) { setTimeout(() => { throw err; }); }
      }
    }
  });
  const invoke = (command, args) => new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    try {
      window.postMessage({ kestrune: 'to-shell', id, command: String(command), args: args === undefined ? {} : args }, ORIGIN);
    } catch (err) {
      pending.delete(id);
      reject('invalid args for command ' + String(command) + ': ' + toText(err));
    }
  });
  const listen = (event, handler) => {
    const name = String(event);
    if (typeof handler !== 'function') return Promise.reject('listen: handler must be a function');
    let handlers = listeners.get(name);
    if (!handlers) { handlers = new Set(); listeners.set(name, handlers); }
    const entry = (payload) => handler(payload);
    handlers.add(entry);
    return Promise.resolve(() => { handlers.delete(entry); });
  };
  Object.defineProperty(window, '__KESTRUNE__', {
    value: Object.freeze({ invoke, listen }), writable: false, enumerable: false, configurable: false,
  });
})();)JS";
}

// The native message handler is looked up once at the start, so it must be registered before this
// script runs. Its reply must be JSON text.
std::string_view isolated_bridge_script() {
  return R"JS((() => {
  'use strict';
  if (window.top !== window) return;
  const ORIGIN = 'kestrune://localhost';
  const handler = window.webkit.messageHandlers.kestrune;
  const toPage = (message) => window.postMessage(Object.assign({ kestrune: 'to-page' }, message), ORIGIN);
  const toText = (reason) => {
    if (typeof reason === 'string') return reason;
    if (reason && typeof reason.message === 'string') return reason.message;
    return String(reason);
  };
  window.addEventListener('message', (ev) => {
    if (ev.source !== window || ev.origin !== ORIGIN) return;
    const m = ev.data;
    if (!m || typeof m !== 'object' || m.kestrune !== 'to-shell' || typeof m.command !== 'string') return;
    handler.postMessage({ command: m.command, args: m.args }).then(
      (text) => toPage({ kind: 'reply', id: m.id, ok: true, value: JSON.parse(text) }),
      (error) => toPage({ kind: 'reply', id: m.id, ok: false, error: toText(error) }));
  });
  globalThis.__kestruneEmit = (event, payload) => toPage({ kind: 'event', event, payload });
})();)JS";
}

// The caller binds event and payload, with payload as JSON text, and must run this where the
// isolated script defined its global.
std::string_view emit_function_body() {
  return "__kestruneEmit(event, JSON.parse(payload));";
}

}  // namespace shell
