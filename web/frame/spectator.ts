/** "{age}" of the spectator banner, or null when the workspace was active within the last two hours. */
export function activityAge(latestIso: string | null, nowMs: number): string | null {
  if (!latestIso) return null;
  const at = Date.parse(latestIso);
  if (Number.isNaN(at)) return null;
  const hours = Math.floor((nowMs - at) / 3_600_000);
  if (hours < 2) return null;
  return hours >= 48 ? `${Math.floor(hours / 24)}d` : `${hours}h`;
}
