// Pure decisions of the sign-in screens, driven by what the server says about itself.

export interface AuthConfig {
  mode?: string;
  localAccount?: boolean;
  tarnwickLogin?: boolean;
  googleLogin?: boolean;
  appleWebLogin?: boolean;
  inviteLinks?: boolean;
  /** The largest file the server takes in one upload, so the client can refuse a bigger one at once. */
  uploadLimitBytes?: number;
  /** Whether the server bills teams; without it there is no billing to ask about. */
  billing?: boolean;
}

export type SignInMode = 'local' | 'tarnwick' | 'local+tarnwick' | 'pending' | 'unreachable';

export interface QueryView<T> {
  data: T | undefined;
  isPending: boolean;
  error: unknown;
}

function statusOf(error: unknown): number | undefined {
  const status = (error as { status?: unknown } | null)?.status;
  return typeof status === 'number' ? status : undefined;
}

export function modeFromConfig(config: AuthConfig): Exclude<SignInMode, 'pending' | 'unreachable'> {
  if (config.localAccount) return 'local';
  if (config.mode === 'tarnwick') return 'tarnwick';
  if (config.tarnwickLogin) return 'local+tarnwick';
  return 'local';
}

/** A server without the config endpoint (404) is an ordinary local-account server. */
export function signInMode(query: QueryView<AuthConfig>): SignInMode {
  if (query.data) return modeFromConfig(query.data);
  if (query.error) return statusOf(query.error) === 404 ? 'local' : 'unreachable';
  return 'pending';
}

/** Open only when the server says so and accounts are not managed by the bot platform's account service. */
export function isRegistrationOpen(open: boolean | undefined, config: AuthConfig | undefined): boolean {
  return open === true && config?.mode !== 'tarnwick';
}

export type InviteSignInRoute = 'local' | 'tarnwick' | 'unavailable';

export function inviteSignInRoute(config: AuthConfig, shareLink: boolean): InviteSignInRoute {
  if (config.localAccount) return 'local';
  if (config.mode === 'tarnwick' || shareLink) return config.tarnwickLogin ? 'tarnwick' : 'unavailable';
  return 'local';
}

/** The coarse OS name the help request carries; "Mac" with touch points is an iPad asking for the desktop site. */
export function usageOs(userAgent: string, maxTouchPoints: number): string {
  const ua = userAgent.toLowerCase();
  if (ua.includes('windows nt')) return 'windows';
  if (ua.includes('android')) return 'android';
  if (ua.includes('iphone') || ua.includes('ipad') || ua.includes('ipod')) return 'ios';
  if (ua.includes('macintosh') || ua.includes('mac os x')) return maxTouchPoints > 1 ? 'ios' : 'macos';
  if (ua.includes('linux')) return 'linux';
  return 'other';
}

export type MobilePlatform = 'ios' | 'android' | null;

export function mobilePlatform(userAgent: string, platform: string, maxTouchPoints: number): MobilePlatform {
  const ua = userAgent.toLowerCase();
  const pf = platform.toLowerCase();
  if (ua.includes('android')) return 'android';
  const apple = ['iphone', 'ipad', 'ipod'];
  if (apple.some((d) => ua.includes(d) || pf.includes(d))) return 'ios';
  if (pf === 'macintel' && maxTouchPoints > 1) return 'ios';
  return null;
}

export const MOBILE_PACKAGE = 'app.brindlow.mobile';
// No store listing exists yet; the Android intent falls back to the download page.
export const MOBILE_DOWNLOAD_PAGE = 'https://brindlow.app/download';

/** The app link for an invitation token, or null when the token can't be a real one. */
export function openInAppLink(platform: MobilePlatform, token: string): string | null {
  if (!platform || !/^[A-Za-z0-9_-]{16,128}$/.test(token)) return null;
  if (platform === 'ios') return `brindlow://invite/${token}`;
  return (
    `intent://invite/${token}#Intent;scheme=brindlow;package=${MOBILE_PACKAGE};` +
    `S.browser_fallback_url=${encodeURIComponent(MOBILE_DOWNLOAD_PAGE)};end`
  );
}
