// Record texts of the bot-workspace and billing screens. Those screens own their members and add them here;
// bundles overlay the same members per language.
export const EN_WORKSPACE: Record<string, string> = {};
export const KO_WORKSPACE: Record<string, string> = {};
export const EN_BILLING: Record<string, string> = {};
export const KO_BILLING: Record<string, string> = {};
