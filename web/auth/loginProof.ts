// The login-proof channel: login deep links (brindlow://login/<userCode>/<proof>) are published here by the
// deep-link router, and the device-code and Google flows that wait for a proof subscribe.

export interface LoginProof {
  userCode: string;
  proof: string;
}

type Listener = (message: LoginProof) => void;
const listeners = new Set<Listener>();

export function publishLoginProof(message: LoginProof): void {
  for (const listener of [...listeners]) listener(message);
}

export function subscribeLoginProof(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
