// Server and shell payloads are read as `unknown` field by field; these narrow one value without a cast, so
// a field of the wrong type reads as absent instead of breaking a screen.

/** The value when it is a non-empty string, else null. */
export function nonEmptyText(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

/** The value when it is a string (empty included), else null. */
export function textOrNull(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}
