#include <string>
#include <vector>

#include "server/db/database.hpp"

namespace brindlow::server {
namespace {

// One step of the schema: `portable(sql)` runs the same SQL on both engines; `per_engine(sqlite, postgres)`
// is for what the two cannot spell alike (identity columns, case-insensitive text, extensions); a step may
// also set all three, the engine's own part running after the common one.
// Portable SQL uses TEXT, BIGINT for integers (times are milliseconds since the epoch, far beyond 32 bits),
// DOUBLE PRECISION for fractions, 0/1 integers for flags, and no AUTOINCREMENT.
struct Step {
  std::string sql;
  std::string sqlite;
  std::string postgres;
};
Step portable(std::string sql) {
  return Step{std::move(sql), {}, {}};
}
Step per_engine(std::string sqlite, std::string postgres) {
  return Step{{}, std::move(sqlite), std::move(postgres)};
}

// Each entry moves the schema up by one version. Append new steps; never edit a released one, since
// existing databases have already run it.
const std::vector<Step>& steps() {
  static const std::vector<Step> list = {
      // 1: accounts, workspaces, conversations, realtime log, files, mail, telemetry. Conversation
      // participants keep their joining order in SQLite's implicit rowid; PostgreSQL gets a column of that
      // name so the same queries read it.
      per_engine(R"sql(
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);

CREATE TABLE users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  name TEXT NOT NULL,
  handle TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT,
  email_verified INTEGER NOT NULL DEFAULT 0,
  ui_language TEXT,
  avatar_url TEXT,
  status_emoji TEXT,
  status_text TEXT,
  status_expires_at INTEGER,
  current_workspace_id TEXT,
  is_operator INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);

CREATE TABLE sessions (
  id TEXT PRIMARY KEY,
  token_hash TEXT NOT NULL UNIQUE,
  user_id TEXT REFERENCES users(id) ON DELETE CASCADE,
  spectator_workspace_id TEXT,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL
);

CREATE TABLE workspaces (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  handle TEXT NOT NULL UNIQUE COLLATE NOCASE,
  mission TEXT,
  budget_usd_month REAL,
  public_view INTEGER NOT NULL DEFAULT 0,
  created_by TEXT,
  created_at INTEGER NOT NULL
);

CREATE TABLE members (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  kind TEXT NOT NULL CHECK (kind IN ('user', 'agent')),
  user_id TEXT REFERENCES users(id) ON DELETE CASCADE,
  role TEXT NOT NULL DEFAULT 'member',
  created_at INTEGER NOT NULL,
  UNIQUE (workspace_id, user_id)
);
CREATE INDEX members_by_user ON members(user_id);

CREATE TABLE agents (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  member_id TEXT NOT NULL UNIQUE REFERENCES members(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  handle TEXT NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  brief TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'idle',
  avatar_color TEXT NOT NULL DEFAULT '#6b7280',
  config_json TEXT NOT NULL DEFAULT '{}',
  owner_user_id TEXT,
  builtin INTEGER NOT NULL DEFAULT 0,
  UNIQUE (workspace_id, handle)
);

CREATE TABLE conversations (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  kind TEXT NOT NULL CHECK (kind IN ('channel', 'dm')),
  name TEXT,
  topic TEXT,
  private INTEGER NOT NULL DEFAULT 0,
  archived INTEGER NOT NULL DEFAULT 0,
  position INTEGER NOT NULL DEFAULT 0,
  next_seq INTEGER NOT NULL DEFAULT 1,
  last_message_at INTEGER,
  created_at INTEGER NOT NULL
);
CREATE INDEX conversations_by_workspace ON conversations(workspace_id, kind, position);

CREATE TABLE conversation_members (
  conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
  member_id TEXT NOT NULL REFERENCES members(id) ON DELETE CASCADE,
  muted INTEGER NOT NULL DEFAULT 0,
  last_read_at INTEGER,
  last_read_seq INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (conversation_id, member_id)
);
CREATE INDEX conversation_members_by_member ON conversation_members(member_id);

CREATE TABLE messages (
  id TEXT PRIMARY KEY,
  conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  member_id TEXT NOT NULL,
  parent_id TEXT,
  body_md TEXT NOT NULL,
  attachments_json TEXT NOT NULL DEFAULT '[]',
  mentions_json TEXT NOT NULL DEFAULT '[]',
  reactions_json TEXT NOT NULL DEFAULT '[]',
  reply_count INTEGER NOT NULL DEFAULT 0,
  client_message_id TEXT,
  ts INTEGER NOT NULL,
  edited_at INTEGER,
  deleted_at INTEGER,
  UNIQUE (conversation_id, seq)
);
CREATE UNIQUE INDEX messages_by_client_id ON messages(conversation_id, member_id, client_message_id)
  WHERE client_message_id IS NOT NULL;

CREATE TABLE tasks (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  body_md TEXT,
  status TEXT NOT NULL DEFAULT 'backlog',
  position REAL NOT NULL DEFAULT 0,
  parent_id TEXT,
  goal_id TEXT,
  assignees_json TEXT NOT NULL DEFAULT '[]',
  labels_json TEXT NOT NULL DEFAULT '[]',
  progress INTEGER NOT NULL DEFAULT 0,
  due_at INTEGER,
  created_by TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE INDEX tasks_by_workspace ON tasks(workspace_id, created_at, id);

CREATE TABLE events (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  ms INTEGER NOT NULL,
  workspace_id TEXT NOT NULL,
  conversation_id TEXT,
  audience_json TEXT NOT NULL,
  open_to_subscribers INTEGER NOT NULL DEFAULT 0,
  event_json TEXT NOT NULL
);

CREATE TABLE uploads (
  key TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  uploader_user_id TEXT NOT NULL,
  name TEXT NOT NULL,
  content_type TEXT NOT NULL,
  size INTEGER NOT NULL,
  width INTEGER,
  height INTEGER,
  created_at INTEGER NOT NULL
);

CREATE TABLE invites (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  kind TEXT NOT NULL CHECK (kind IN ('email', 'link')),
  email TEXT,
  token_hash TEXT NOT NULL UNIQUE,
  role TEXT NOT NULL DEFAULT 'member',
  created_by TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  accepted_at INTEGER,
  revoked_at INTEGER,
  last_sent_at INTEGER
);

CREATE TABLE auth_tokens (
  token_hash TEXT PRIMARY KEY,
  purpose TEXT NOT NULL CHECK (purpose IN ('reset', 'verify')),
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL,
  used_at INTEGER
);

CREATE TABLE device_logins (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('device', 'google')),
  device_code_hash TEXT NOT NULL UNIQUE,
  user_code TEXT NOT NULL UNIQUE,
  proof TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending',
  user_id TEXT,
  expires_at INTEGER NOT NULL,
  last_poll_at INTEGER
);

CREATE TABLE outbox (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kind TEXT NOT NULL,
  recipient TEXT NOT NULL,
  subject TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at INTEGER NOT NULL
);

CREATE TABLE telemetry (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kind TEXT NOT NULL,
  received_at INTEGER NOT NULL,
  body_json TEXT NOT NULL
);
)sql",
                 R"sql(
CREATE EXTENSION IF NOT EXISTS citext;
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);

CREATE TABLE users (
  id TEXT PRIMARY KEY,
  email CITEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  handle CITEXT NOT NULL UNIQUE,
  password_hash TEXT,
  email_verified BIGINT NOT NULL DEFAULT 0,
  ui_language TEXT,
  avatar_url TEXT,
  status_emoji TEXT,
  status_text TEXT,
  status_expires_at BIGINT,
  current_workspace_id TEXT,
  is_operator BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL
);

CREATE TABLE sessions (
  id TEXT PRIMARY KEY,
  token_hash TEXT NOT NULL UNIQUE,
  user_id TEXT REFERENCES users(id) ON DELETE CASCADE,
  spectator_workspace_id TEXT,
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL
);

CREATE TABLE workspaces (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  handle CITEXT NOT NULL UNIQUE,
  mission TEXT,
  budget_usd_month DOUBLE PRECISION,
  public_view BIGINT NOT NULL DEFAULT 0,
  created_by TEXT,
  created_at BIGINT NOT NULL
);

CREATE TABLE members (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  kind TEXT NOT NULL CHECK (kind IN ('user', 'agent')),
  user_id TEXT REFERENCES users(id) ON DELETE CASCADE,
  role TEXT NOT NULL DEFAULT 'member',
  created_at BIGINT NOT NULL,
  UNIQUE (workspace_id, user_id)
);
CREATE INDEX members_by_user ON members(user_id);

CREATE TABLE agents (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  member_id TEXT NOT NULL UNIQUE REFERENCES members(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  handle TEXT NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  brief TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'idle',
  avatar_color TEXT NOT NULL DEFAULT '#6b7280',
  config_json TEXT NOT NULL DEFAULT '{}',
  owner_user_id TEXT,
  builtin BIGINT NOT NULL DEFAULT 0,
  UNIQUE (workspace_id, handle)
);

CREATE TABLE conversations (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  kind TEXT NOT NULL CHECK (kind IN ('channel', 'dm')),
  name TEXT,
  topic TEXT,
  private BIGINT NOT NULL DEFAULT 0,
  archived BIGINT NOT NULL DEFAULT 0,
  position BIGINT NOT NULL DEFAULT 0,
  next_seq BIGINT NOT NULL DEFAULT 1,
  last_message_at BIGINT,
  created_at BIGINT NOT NULL
);
CREATE INDEX conversations_by_workspace ON conversations(workspace_id, kind, position);

CREATE TABLE conversation_members (
  rowid BIGINT GENERATED BY DEFAULT AS IDENTITY,
  conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
  member_id TEXT NOT NULL REFERENCES members(id) ON DELETE CASCADE,
  muted BIGINT NOT NULL DEFAULT 0,
  last_read_at BIGINT,
  last_read_seq BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (conversation_id, member_id)
);
CREATE INDEX conversation_members_by_member ON conversation_members(member_id);

CREATE TABLE messages (
  id TEXT PRIMARY KEY,
  conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
  seq BIGINT NOT NULL,
  member_id TEXT NOT NULL,
  parent_id TEXT,
  body_md TEXT NOT NULL,
  attachments_json TEXT NOT NULL DEFAULT '[]',
  mentions_json TEXT NOT NULL DEFAULT '[]',
  reactions_json TEXT NOT NULL DEFAULT '[]',
  reply_count BIGINT NOT NULL DEFAULT 0,
  client_message_id TEXT,
  ts BIGINT NOT NULL,
  edited_at BIGINT,
  deleted_at BIGINT,
  UNIQUE (conversation_id, seq)
);
CREATE UNIQUE INDEX messages_by_client_id ON messages(conversation_id, member_id, client_message_id)
  WHERE client_message_id IS NOT NULL;

CREATE TABLE tasks (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  body_md TEXT,
  status TEXT NOT NULL DEFAULT 'backlog',
  position DOUBLE PRECISION NOT NULL DEFAULT 0,
  parent_id TEXT,
  goal_id TEXT,
  assignees_json TEXT NOT NULL DEFAULT '[]',
  labels_json TEXT NOT NULL DEFAULT '[]',
  progress BIGINT NOT NULL DEFAULT 0,
  due_at BIGINT,
  created_by TEXT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX tasks_by_workspace ON tasks(workspace_id, created_at, id);

CREATE TABLE events (
  seq BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  ms BIGINT NOT NULL,
  workspace_id TEXT NOT NULL,
  conversation_id TEXT,
  audience_json TEXT NOT NULL,
  open_to_subscribers BIGINT NOT NULL DEFAULT 0,
  event_json TEXT NOT NULL
);

CREATE TABLE uploads (
  key TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  uploader_user_id TEXT NOT NULL,
  name TEXT NOT NULL,
  content_type TEXT NOT NULL,
  size BIGINT NOT NULL,
  width BIGINT,
  height BIGINT,
  created_at BIGINT NOT NULL
);

CREATE TABLE invites (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  kind TEXT NOT NULL CHECK (kind IN ('email', 'link')),
  email TEXT,
  token_hash TEXT NOT NULL UNIQUE,
  role TEXT NOT NULL DEFAULT 'member',
  created_by TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL,
  accepted_at BIGINT,
  revoked_at BIGINT,
  last_sent_at BIGINT
);

CREATE TABLE auth_tokens (
  token_hash TEXT PRIMARY KEY,
  purpose TEXT NOT NULL CHECK (purpose IN ('reset', 'verify')),
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  expires_at BIGINT NOT NULL,
  used_at BIGINT
);

CREATE TABLE device_logins (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('device', 'google')),
  device_code_hash TEXT NOT NULL UNIQUE,
  user_code TEXT NOT NULL UNIQUE,
  proof TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending',
  user_id TEXT,
  expires_at BIGINT NOT NULL,
  last_poll_at BIGINT
);

CREATE TABLE outbox (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  kind TEXT NOT NULL,
  recipient TEXT NOT NULL,
  subject TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at BIGINT NOT NULL
);

CREATE TABLE telemetry (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  kind TEXT NOT NULL,
  received_at BIGINT NOT NULL,
  body_json TEXT NOT NULL
);
)sql"),
      // 2: approvals, the verification verdict of cards, and thread pages.
      per_engine(R"sql(
CREATE TABLE approvals (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  agent_id TEXT NOT NULL REFERENCES agents(id) ON DELETE CASCADE,
  scope TEXT NOT NULL,
  action TEXT NOT NULL,
  payload_json TEXT NOT NULL DEFAULT '{}',
  status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'approved', 'denied')),
  note TEXT,
  decided_by TEXT,
  decided_at INTEGER,
  created_at INTEGER NOT NULL,
  expires_at INTEGER
);
CREATE INDEX approvals_pending ON approvals(workspace_id, status, created_at);

ALTER TABLE tasks ADD COLUMN verification_json TEXT;
CREATE INDEX tasks_by_status ON tasks(workspace_id, status);

CREATE INDEX messages_by_thread ON messages(conversation_id, parent_id, seq);
)sql",
                 R"sql(
CREATE TABLE approvals (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  agent_id TEXT NOT NULL REFERENCES agents(id) ON DELETE CASCADE,
  scope TEXT NOT NULL,
  action TEXT NOT NULL,
  payload_json TEXT NOT NULL DEFAULT '{}',
  status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'approved', 'denied')),
  note TEXT,
  decided_by TEXT,
  decided_at BIGINT,
  created_at BIGINT NOT NULL,
  expires_at BIGINT
);
CREATE INDEX approvals_pending ON approvals(workspace_id, status, created_at);

ALTER TABLE tasks ADD COLUMN verification_json TEXT;
CREATE INDEX tasks_by_status ON tasks(workspace_id, status);

CREATE INDEX messages_by_thread ON messages(conversation_id, parent_id, seq);
)sql"),
      // 3: channel roles, pins, the notification inbox and agent runs, then the full-text index of message
      // bodies, which each engine keeps its own way: SQLite an FTS5 table reached through `search_docs`
      // (diacritics folded), PostgreSQL a tsvector column with a GIN index (src/search reads both).
      Step{R"sql(
ALTER TABLE conversation_members ADD COLUMN role TEXT NOT NULL DEFAULT 'member';
ALTER TABLE messages ADD COLUMN pinned_at BIGINT;
ALTER TABLE messages ADD COLUMN pinned_by TEXT;
CREATE INDEX messages_pinned ON messages(conversation_id, pinned_at);

CREATE TABLE notifications (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  member_id TEXT NOT NULL REFERENCES members(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  title TEXT NOT NULL,
  body TEXT NOT NULL DEFAULT '',
  link TEXT,
  conversation_id TEXT,
  message_id TEXT,
  task_id TEXT,
  created_at BIGINT NOT NULL,
  read_at BIGINT
);
CREATE INDEX notifications_by_member ON notifications(member_id, created_at, id);
CREATE INDEX notifications_by_conversation ON notifications(member_id, conversation_id, read_at);

CREATE TABLE agent_runs (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  agent_id TEXT NOT NULL,
  conversation_id TEXT,
  trigger TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'running',
  errors_json TEXT NOT NULL DEFAULT '[]',
  started_at BIGINT NOT NULL,
  finished_at BIGINT
);
CREATE INDEX agent_runs_by_workspace ON agent_runs(workspace_id, status, started_at);
CREATE INDEX agent_runs_by_agent ON agent_runs(agent_id, started_at);
)sql",
           R"sql(
CREATE TABLE search_docs (doc INTEGER PRIMARY KEY, message_id TEXT NOT NULL UNIQUE);
CREATE VIRTUAL TABLE messages_fts USING fts5(body, tokenize = 'unicode61 remove_diacritics 2');
INSERT INTO search_docs (message_id) SELECT id FROM messages WHERE deleted_at IS NULL ORDER BY conversation_id, seq;
INSERT INTO messages_fts (rowid, body) SELECT d.doc, m.body_md FROM search_docs d JOIN messages m ON m.id = d.message_id;
)sql",
           R"sql(
ALTER TABLE messages ADD COLUMN search_tsv tsvector;
UPDATE messages SET search_tsv = to_tsvector('simple', body_md) WHERE deleted_at IS NULL;
CREATE INDEX messages_search ON messages USING GIN (search_tsv);
)sql"},
      // 4: the built-in bot's reply in progress, kept with its run so that any node can post it when the
      // node that took the message is gone.
      portable(R"sql(
ALTER TABLE agent_runs ADD COLUMN reply_due_at BIGINT;
ALTER TABLE agent_runs ADD COLUMN reply_json TEXT;
CREATE INDEX agent_runs_replies_due ON agent_runs(reply_due_at) WHERE status = 'running';
)sql"),
      // 5: the bot platform (each user's bot workspaces, their bots and wallet) and agents linked from it.
      // An unlinked agent keeps its row, so its messages keep their author and a re-link revives it.
      // Names are compared through a lower-cased key, which both engines index alike.
      portable(R"sql(
ALTER TABLE agents ADD COLUMN platform_bot_id TEXT;
ALTER TABLE agents ADD COLUMN listen TEXT NOT NULL DEFAULT 'mention';
ALTER TABLE agents ADD COLUMN budget_micros BIGINT;
ALTER TABLE agents ADD COLUMN linked_at BIGINT;
ALTER TABLE agents ADD COLUMN unlinked_at BIGINT;
CREATE UNIQUE INDEX agents_linked_bot ON agents(workspace_id, platform_bot_id)
  WHERE platform_bot_id IS NOT NULL AND unlinked_at IS NULL;

CREATE TABLE platform_workspaces (
  id TEXT PRIMARY KEY,
  owner_user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  name_key TEXT NOT NULL,
  plan TEXT NOT NULL DEFAULT 'active',
  vcpu BIGINT NOT NULL,
  mem_mb BIGINT NOT NULL,
  disk_gb BIGINT NOT NULL,
  slots BIGINT NOT NULL,
  run_mode TEXT NOT NULL DEFAULT 'eco',
  idle_minutes BIGINT NOT NULL DEFAULT 30,
  state TEXT NOT NULL,
  state_since BIGINT NOT NULL,
  last_used_at BIGINT NOT NULL,
  created_at BIGINT NOT NULL,
  UNIQUE (owner_user_id, name_key)
);

CREATE TABLE platform_bots (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES platform_workspaces(id) ON DELETE CASCADE,
  owner_user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  name_key TEXT NOT NULL,
  model TEXT NOT NULL,
  mascot_variant TEXT,
  created_at BIGINT NOT NULL,
  UNIQUE (workspace_id, name_key)
);
CREATE INDEX platform_bots_by_owner ON platform_bots(owner_user_id, created_at);

CREATE TABLE wallets (
  user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  balance_micros BIGINT NOT NULL CHECK (balance_micros >= 0)
);
CREATE TABLE wallet_entries (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  micros BIGINT NOT NULL,
  kind TEXT NOT NULL,
  ref TEXT,
  at BIGINT NOT NULL
);
CREATE INDEX wallet_entries_by_user ON wallet_entries(user_id, at);

CREATE TABLE agent_spend (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  agent_id TEXT NOT NULL,
  run_id TEXT,
  micros BIGINT NOT NULL,
  at BIGINT NOT NULL
);
CREATE INDEX agent_spend_by_agent ON agent_spend(agent_id, at);
CREATE INDEX agent_spend_by_workspace ON agent_spend(workspace_id, at);
)sql"),
      // 6: the replay log is kept and read per workspace. Uploads know whether a message ever carried them,
      // so that the ones never posted can be collected.
      per_engine(R"sql(
CREATE INDEX events_by_workspace ON events(workspace_id, seq);
ALTER TABLE uploads ADD COLUMN attached INTEGER NOT NULL DEFAULT 0;
UPDATE uploads SET attached = 1 WHERE EXISTS (SELECT 1 FROM messages m
  WHERE m.attachments_json LIKE '%"key":"' || uploads.key || '"%');
CREATE INDEX uploads_by_uploader ON uploads(uploader_user_id, attached, created_at);
)sql",
                 R"sql(
CREATE INDEX events_by_workspace ON events(workspace_id, seq);
ALTER TABLE uploads ADD COLUMN attached BIGINT NOT NULL DEFAULT 0;
UPDATE uploads SET attached = 1 WHERE EXISTS (SELECT 1 FROM messages m
  WHERE m.attachments_json LIKE '%"key":"' || uploads.key || '"%');
CREATE INDEX uploads_by_uploader ON uploads(uploader_user_id, attached, created_at);
)sql"),
      // 7: goals that group cards, and what a card gathers: comments, its activity log, links to other
      // cards and deliverables. Parents (goals and sub-cards) are checked in code, not by foreign keys:
      // a data copy orders tables, not rows, so a child may arrive before its parent.
      portable(R"sql(
ALTER TABLE tasks ADD COLUMN completed_at BIGINT;
ALTER TABLE tasks ADD COLUMN completed_by TEXT;
CREATE INDEX tasks_by_parent ON tasks(parent_id);
CREATE INDEX tasks_by_goal ON tasks(goal_id);
CREATE INDEX tasks_completed ON tasks(workspace_id, completed_at);

CREATE TABLE goals (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  body_md TEXT,
  kind TEXT NOT NULL CHECK (kind IN ('goal', 'project')),
  status TEXT NOT NULL,
  parent_goal_id TEXT,
  created_by TEXT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  status_changed_at BIGINT NOT NULL
);
CREATE INDEX goals_by_workspace ON goals(workspace_id, created_at, id);

CREATE TABLE task_comments (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL REFERENCES tasks(id) ON DELETE CASCADE,
  workspace_id TEXT NOT NULL,
  member_id TEXT NOT NULL,
  body_md TEXT NOT NULL,
  mentions_json TEXT NOT NULL DEFAULT '[]',
  attachments_json TEXT,
  ts BIGINT NOT NULL
);
CREATE INDEX task_comments_by_task ON task_comments(task_id, ts);

CREATE TABLE task_activity (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL REFERENCES tasks(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  payload_json TEXT NOT NULL DEFAULT '{}',
  actor_member_id TEXT,
  ts BIGINT NOT NULL
);
CREATE INDEX task_activity_by_task ON task_activity(task_id, ts);

CREATE TABLE task_links (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL REFERENCES tasks(id) ON DELETE CASCADE,
  linked_task_id TEXT NOT NULL REFERENCES tasks(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  created_by TEXT,
  created_at BIGINT NOT NULL,
  UNIQUE (task_id, linked_task_id, kind)
);
CREATE INDEX task_links_by_linked ON task_links(linked_task_id);

CREATE TABLE task_artifacts (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL REFERENCES tasks(id) ON DELETE CASCADE,
  upload_key TEXT NOT NULL,
  name TEXT NOT NULL,
  version BIGINT NOT NULL,
  created_by TEXT,
  created_at BIGINT NOT NULL
);
CREATE INDEX task_artifacts_by_task ON task_artifacts(task_id, name, version);
  )sql"),
      // 8: what the bot engine keeps between messages. A conversation counts the bot messages since the
      // last human one (the chain rule); a run records its steps, summary and price; a notice a bot owes
      // at most once (per day, per streak, per threshold and month) is claimed through its key.
      portable(R"sql(
ALTER TABLE conversations ADD COLUMN bot_streak BIGINT NOT NULL DEFAULT 0;
ALTER TABLE agent_runs ADD COLUMN trace_json TEXT;
ALTER TABLE agent_runs ADD COLUMN summary TEXT;
ALTER TABLE agent_runs ADD COLUMN cost_micros BIGINT;
CREATE TABLE bot_notices (
  key TEXT PRIMARY KEY,
  conversation_id TEXT,
  at BIGINT NOT NULL
);
CREATE INDEX bot_notices_by_conversation ON bot_notices(conversation_id);
  )sql"),
      // 9: each session keeps its own current team (the user's column is the default for new sessions).
      // Profile photos have a store of their own: they are read wherever their owner is shown, not
      // through the conversations that carry a file.
      portable(R"sql(
ALTER TABLE sessions ADD COLUMN current_workspace_id TEXT;
CREATE TABLE avatars (
  key TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  content_type TEXT NOT NULL,
  size BIGINT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE INDEX avatars_by_user ON avatars(user_id);
)sql"),
      // 10: team billing: one account per team (its state, period, credit and the development clock offset),
      // payments applied from the provider's events (its payment id is unique, so a repeated event never
      // pays twice), the ids of events already applied, and a ledger of credit grants. The stand-in
      // provider keeps its hosted sessions, saved cards and off-session charges in tables of its own.
      portable(R"sql(
CREATE TABLE billing_accounts (
  workspace_id TEXT PRIMARY KEY REFERENCES workspaces(id) ON DELETE CASCADE,
  state TEXT NOT NULL,
  trial_ends_at BIGINT NOT NULL,
  bots_trial_ends_at BIGINT NOT NULL,
  period_start BIGINT,
  renews_at BIGINT,
  cancel_at_period_end BIGINT NOT NULL DEFAULT 0,
  seats BIGINT NOT NULL DEFAULT 0,
  customer_id TEXT,
  included_micro BIGINT NOT NULL DEFAULT 0,
  included_expires_at BIGINT,
  balance_micro BIGINT NOT NULL DEFAULT 0,
  pending_micro BIGINT NOT NULL DEFAULT 0,
  failed_attempts BIGINT NOT NULL DEFAULT 0,
  version BIGINT NOT NULL DEFAULT 0,
  clock_offset_ms BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL
);
CREATE TABLE billing_payments (
  id TEXT PRIMARY KEY,
  provider_payment_id TEXT NOT NULL UNIQUE,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  amount_micro BIGINT NOT NULL,
  paid_at BIGINT NOT NULL,
  receipt_url TEXT
);
CREATE INDEX billing_payments_by_team ON billing_payments(workspace_id, paid_at);
CREATE TABLE billing_events (
  id TEXT PRIMARY KEY,
  type TEXT NOT NULL,
  received_at BIGINT NOT NULL
);
CREATE TABLE billing_ledger (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  amount_micro BIGINT NOT NULL,
  ref TEXT,
  created_at BIGINT NOT NULL
);
CREATE INDEX billing_ledger_by_team ON billing_ledger(workspace_id, created_at);
CREATE TABLE standin_sessions (
  id TEXT PRIMARY KEY,
  purpose TEXT NOT NULL,
  workspace_id TEXT NOT NULL,
  order_key TEXT NOT NULL,
  kind TEXT NOT NULL,
  amount_micro BIGINT NOT NULL,
  pack BIGINT NOT NULL DEFAULT 0,
  start_now BIGINT NOT NULL DEFAULT 0,
  customer_id TEXT,
  status TEXT NOT NULL,
  payment_id TEXT,
  expires_at BIGINT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE INDEX standin_sessions_by_key ON standin_sessions(order_key, status);
CREATE TABLE standin_customers (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL,
  card_last4 TEXT NOT NULL,
  fails_renewals BIGINT NOT NULL DEFAULT 0,
  cancel_at_period_end BIGINT NOT NULL DEFAULT 0,
  version BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL
);
CREATE TABLE standin_charges (
  charge_key TEXT PRIMARY KEY,
  customer_id TEXT NOT NULL,
  workspace_id TEXT NOT NULL,
  amount_micro BIGINT NOT NULL,
  period_start BIGINT NOT NULL,
  attempt BIGINT NOT NULL,
  paid BIGINT NOT NULL,
  payment_id TEXT,
  created_at BIGINT NOT NULL
);
)sql"),
      // 11: where an agent's approval request was asked (its reply goes back there), who reports to whom,
      // and each member's messages by time for the analytics of bots.
      portable(R"sql(
ALTER TABLE approvals ADD COLUMN conversation_id TEXT;
ALTER TABLE approvals ADD COLUMN message_id TEXT;
ALTER TABLE members ADD COLUMN reports_to TEXT;
CREATE INDEX messages_by_member ON messages(member_id, ts);
)sql"),
      // 12: moderation: who hides whom in a team, and what members flagged for the team's admins (with a copy
      // of the reported message or profile as it was when reported).
      portable(R"sql(
CREATE TABLE member_blocks (
  blocker_member_id TEXT NOT NULL REFERENCES members(id) ON DELETE CASCADE,
  blocked_member_id TEXT NOT NULL,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  created_at BIGINT NOT NULL,
  PRIMARY KEY (blocker_member_id, blocked_member_id)
);
CREATE TABLE reports (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
  reporter_member_id TEXT NOT NULL,
  target_kind TEXT NOT NULL,
  target_member_id TEXT NOT NULL,
  message_id TEXT,
  reason TEXT NOT NULL,
  note TEXT NOT NULL,
  snapshot_json TEXT NOT NULL,
  status TEXT NOT NULL,
  resolution TEXT,
  resolved_by TEXT,
  resolved_at BIGINT,
  created_at BIGINT NOT NULL
);
CREATE INDEX reports_by_team ON reports(workspace_id, status, created_at);
CREATE INDEX reports_by_message ON reports(message_id, status);
CREATE INDEX reports_by_reporter ON reports(reporter_member_id, status);
)sql"),
      // 13: mail keeps its send state. Notices to the service's operator are queued and delivered by a worker
      // (tries counted, when sent, the last error, when to try next) and name the customer they are about;
      // mail written before this step was delivered when it was written.
      portable(R"sql(
ALTER TABLE outbox ADD COLUMN attempts BIGINT NOT NULL DEFAULT 0;
ALTER TABLE outbox ADD COLUMN sent_at BIGINT;
ALTER TABLE outbox ADD COLUMN last_error TEXT;
ALTER TABLE outbox ADD COLUMN next_attempt_at BIGINT;
ALTER TABLE outbox ADD COLUMN about_name TEXT;
ALTER TABLE outbox ADD COLUMN about_email TEXT;
UPDATE outbox SET attempts = 1, sent_at = created_at;
CREATE INDEX outbox_unsent ON outbox(kind, sent_at, next_attempt_at);
)sql"),
  };
  return list;
}

}  // namespace

// Where the applied version is kept: SQLite's user_version header field (existing data directories
// have it), a one-row table on PostgreSQL.
std::int64_t schema_version(Database& db) {
  if (db.dialect() == Dialect::sqlite) return db.count("PRAGMA user_version");
  db.exec_script("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
  return db.count("SELECT COALESCE(MAX(version), 0) FROM schema_version");
}

void migrate(Database& db) {
  const auto& list = steps();
  for (;;) {
    // The writer lock of the transaction also keeps two nodes starting at once from racing here.
    auto tx = db.transaction();
    auto version = static_cast<std::size_t>(schema_version(db));
    if (version >= list.size()) break;
    const auto& step = list[version];
    if (!step.sql.empty()) db.exec_script(step.sql);
    const auto& own = db.dialect() == Dialect::sqlite ? step.sqlite : step.postgres;
    if (!own.empty()) db.exec_script(own);
    if (db.dialect() == Dialect::sqlite) {
      // PRAGMA takes no bound parameters; the value is our own step counter.
      db.exec_script("PRAGMA user_version = " + std::to_string(version + 1));
    } else {
      db.exec("DELETE FROM schema_version");
      db.exec("INSERT INTO schema_version (version) VALUES (?)", {static_cast<std::int64_t>(version + 1)});
    }
    tx.commit();
  }
}

}  // namespace brindlow::server
