// Korean keyed texts, built in beside English.
export const KO: Record<string, string> = {};
