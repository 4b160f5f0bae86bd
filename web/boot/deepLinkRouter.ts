// Opens deep links delivered by the shell: invitations, conversations and device sign-in proofs.
import { buildDeepLink, parseDeepLink, redactDeepLink, type DeepLink } from './deepLink';
import type { NoticeKind } from './appStore';

export interface ConversationRef {
  id: string;
  kind: 'channel' | 'dm' | string;
  memberIds?: string[];
}

export interface RouterIdentity {
  workspaceId: string | null;
  memberId: string;
}

export interface DeepLinkRouterDeps {
  navigate(path: string): void;
  setNotice(kind: NoticeKind): void;
  onLoginProof(proof: { userCode: string; proof: string }): void;
  /** The cached conversation list, or null when none is cached. */
  cachedConversations(): ConversationRef[] | null;
  /** Fetches the conversation list again, bypassing the cache. */
  refetchConversations(): Promise<ConversationRef[] | null>;
  log?: Pick<Console, 'info' | 'warn'>;
}

/** `undefined` while the identity query has not answered; `null` when signed out. */
type Identity = RouterIdentity | null | undefined;
type OpenableLink = Exclude<DeepLink, { kind: 'login' }>;

export class DeepLinkRouter {
  private identity: Identity = undefined;
  private pending: OpenableLink | null = null;

  constructor(private readonly deps: DeepLinkRouterDeps) {}

  private get log(): Pick<Console, 'info' | 'warn'> {
    return this.deps.log ?? console;
  }

  handle = (url: string): void => {
    const link = parseDeepLink(url);
    if (!link) {
      this.log.warn('[shell] ignored a malformed deep link');
      return;
    }
    this.log.info(`[shell] deeplink ${redactDeepLink(link)}`);
    if (link.kind === 'login') {
      this.deps.onLoginProof({ userCode: link.userCode, proof: link.proof });
      return;
    }
    if (!this.identity) {
      // Held until someone signs in; only the latest link matters to the user.
      this.pending = link;
      if (this.identity === null) this.deps.navigate('/login');
      return;
    }
    void this.open(link, this.identity);
  };

  /** Told by the application whenever the signed-in identity changes. */
  setIdentity(identity: RouterIdentity | null): void {
    const wasUnknown = this.identity === undefined;
    this.identity = identity;
    if (!identity) {
      if (identity === null && wasUnknown && this.pending) this.deps.navigate('/login');
      return;
    }
    const link = this.pending;
    if (!link) return;
    this.pending = null;
    this.log.info(`[shell] deeplink resumed after login ${redactDeepLink(link)}`);
    void this.open(link, identity);
  }

  get pendingLink(): string | null {
    return this.pending ? buildDeepLink(this.pending) : null;
  }

  private async open(link: OpenableLink, identity: RouterIdentity): Promise<void> {
    if (link.kind === 'invite') {
      this.deps.navigate(`/invite/${link.token}`);
      return;
    }
    if (link.workspaceId !== identity.workspaceId) {
      this.deps.setNotice('other_workspace');
      return;
    }
    const find = (list: ConversationRef[] | null) => list?.find((c) => c.id === link.conversationId);
    let conversation = find(this.deps.cachedConversations());
    if (!conversation) {
      try {
        conversation = find(await this.deps.refetchConversations());
      } catch {
        conversation = undefined;
      }
    }
    if (!conversation) {
      this.deps.setNotice('not_found');
      return;
    }
    // The message id rides along so the conversation opens at that message.
    const at = link.messageId ? `?m=${encodeURIComponent(link.messageId)}` : '';
    if (conversation.kind === 'dm') {
      const members = conversation.memberIds ?? [];
      const other = members.find((id) => id !== identity.memberId) ?? identity.memberId;
      this.deps.navigate(`/d/${other}${at}`);
    } else {
      this.deps.navigate(`/c/${conversation.id}${at}`);
    }
  }
}
