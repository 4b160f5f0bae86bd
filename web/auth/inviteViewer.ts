// What the invitation page offers the person looking at it. Kept pure so every combination of account,
// invitation kind and verification is checked without rendering the page.

export type InviteViewerState =
  | 'signedOut'
  /** Already in the team: open it. */
  | 'member'
  /** A share link with local accounts: the address must be verified before joining. */
  | 'needsVerification'
  | 'canJoin'
  /** An email invitation addressed to someone else. */
  | 'wrongAccount'
  /** Signed in, but the server could not say whether the invitation is theirs. */
  | 'undecided';

export interface InviteViewerInput {
  /** An identity and the invitation's view of it are both known. */
  signedIn: boolean;
  shareLink: boolean;
  localAccounts: boolean;
  alreadyMember: boolean | undefined;
  emailMatches: boolean | undefined;
  emailVerified: boolean | undefined;
}

export function inviteViewerState(input: InviteViewerInput): InviteViewerState {
  if (!input.signedIn) return 'signedOut';
  if (input.alreadyMember === true) return 'member';
  if (input.shareLink && input.localAccounts && input.emailVerified === false) return 'needsVerification';
  if (input.shareLink || input.emailMatches === true) return 'canJoin';
  if (input.emailMatches === false) return 'wrongAccount';
  return 'undecided';
}
