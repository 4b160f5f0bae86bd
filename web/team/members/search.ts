/** Whether any of the fields contains the search text, ignoring case; an empty search keeps everything. */
export function matchesSearch(query: string, fields: unknown[]): boolean {
  const q = query.trim().toLocaleLowerCase();
  if (!q) return true;
  return fields.some((f) => typeof f === 'string' && f.toLocaleLowerCase().includes(q));
}
