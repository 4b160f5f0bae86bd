// Decodes the server's binary realtime frames with protobufjs, a real Protocol Buffers decoder, into
// the event objects the web client works with (milliseconds become ISO text, JSON-list fields parse).
import protobuf from "protobufjs";
import { protoPath } from "./helpers.mjs";

const root = protobuf.loadSync(protoPath);
export const Frame = root.lookupType("brindlow.realtime.Frame");

const iso = (ms) => new Date(Number(ms)).toISOString();
const has = (msg, key) =>
  Object.prototype.hasOwnProperty.call(msg, key) && msg[key] !== null;
const list = (text) => (text ? JSON.parse(text) : []);
const PRESENCE = [null, "online", "away", "busy", "working", "idle", "offline"];

export function decodeFrame(bytes) {
  const f = Frame.decode(bytes);
  let event;
  const b = f[f.body];
  switch (f.body) {
    case "hello":
      event = {
        type: "hello",
        memberId: b.memberId,
        userId: b.userId,
        subscribedConversations: [...b.subscribedConversations],
      };
      if (b.rt)
        event.rt = {
          v: Number(b.rt.v),
          resume: b.rt.resume,
          workspaceId: b.rt.workspaceId,
          cursor: has(b.rt, "cursor") ? b.rt.cursor : null,
        };
      break;
    case "resumeOk":
      event = {
        type: "resume.ok",
        replayed: Number(b.replayed),
        cursor: b.cursor,
      };
      break;
    case "resumeResync":
      event = {
        type: "resume.resync",
        reason: b.reason,
        cursor: has(b, "cursor") ? b.cursor : null,
      };
      break;
    case "ping":
      event = { type: "ping" };
      break;
    case "messageNew": {
      const m = b.message;
      event = {
        type: "message.new",
        conversationId: b.conversationId,
        message: {
          id: m.id,
          conversationId: m.conversationId,
          memberId: m.memberId,
          parentId: has(m, "parentId") ? m.parentId : null,
          bodyMd: m.bodyMd,
          attachmentsJson: list(m.attachmentsJson),
          mentions: [...m.mentions],
          ts: iso(m.ts),
          reactions: list(m.reactions),
          replyCount: Number(m.replyCount),
          ...(has(m, "seq") ? { seq: Number(m.seq) } : {}),
        },
      };
      break;
    }
    case "messageEdited":
      event = {
        type: "message.edited",
        conversationId: b.conversationId,
        messageId: b.messageId,
        bodyMd: b.bodyMd,
        editedAt: iso(b.editedAt),
      };
      break;
    case "messageDeleted":
      event = {
        type: "message.deleted",
        conversationId: b.conversationId,
        messageId: b.messageId,
      };
      break;
    case "reactionToggled":
      event = {
        type: "reaction.toggled",
        conversationId: b.conversationId,
        messageId: b.messageId,
        memberId: b.memberId,
        emoji: b.emoji,
        added: b.added,
      };
      break;
    case "typing":
      event = {
        type: "typing",
        conversationId: b.conversationId,
        memberId: b.memberId,
      };
      break;
    case "presenceUpdate":
      event = {
        type: "presence.update",
        memberId: b.memberId,
        status: PRESENCE[b.status] ?? null,
      };
      break;
    case "conversationRead":
      event = {
        type: "conversation.read",
        conversationId: b.conversationId,
        memberId: b.memberId,
        lastReadAt: has(b, "lastReadAt") ? iso(b.lastReadAt) : null,
        unread: b.unread,
      };
      break;
    case "agentRunStarted":
      event = {
        type: "agent.run.started",
        conversationId: has(b, "conversationId") ? b.conversationId : null,
        agentId: b.agentId,
        agentName: has(b, "agentName") ? b.agentName : null,
        agentHandle: has(b, "agentHandle") ? b.agentHandle : null,
        runId: b.runId,
        trigger: b.trigger,
      };
      break;
    case "agentRunFinished":
      event = {
        type: "agent.run.finished",
        conversationId: has(b, "conversationId") ? b.conversationId : null,
        agentId: b.agentId,
        runId: b.runId,
        status: b.status,
      };
      break;
    case "generic":
      event = JSON.parse(b.json);
      break;
    default:
      throw new Error(`frame has no known body (${f.body})`);
  }
  if (f.cursor) event._c = f.cursor;
  return event;
}
