// Types of sample.mjs, for the client's Node benchmark that decodes the same frames.
export function messageNewFrames(count?: number): { binary: Uint8Array[]; text: string[] };
