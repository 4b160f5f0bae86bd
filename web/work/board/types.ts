// The board's records as the server sends them.
export interface Verification {
  verdict: string;
  score?: number | null;
  rationale?: string;
}

export interface Task {
  id: string;
  title: string;
  bodyMd: string | null;
  status: string;
  position: number;
  createdAt: string;
  updatedAt: string;
  parentId: string | null;
  goalId?: string;
  assignees: string[];
  labels: string[];
  progress: number;
  dueAt: string | null;
  blockedBy: string[];
  verification?: Verification;
  subtaskCount: number;
  commentCount: number;
  linkCount: number;
}

export interface TaskComment {
  id: string;
  memberId: string;
  bodyMd: string;
  ts: string;
  attachmentsJson?: unknown[];
}

export interface TaskActivity {
  id: string;
  kind: string;
  payload: Record<string, unknown> | null;
  actorMemberId: string | null;
  ts: string;
}

export interface TaskLink {
  id: string;
  kind: string;
  linkedTaskId: string;
  linked?: { title: string };
}

export interface TaskDetail {
  task: Task;
  subtasks: { id: string; title: string; status: string }[];
  comments: TaskComment[];
  activity: TaskActivity[];
  links: TaskLink[];
}

export interface Artifact {
  id: string;
  name: string;
  contentType: string;
  size: number;
  url: string;
  version: number;
  createdBy: string | null;
  createdByHandle: string | null;
}

export interface BoardStage {
  stage: string;
  title: string;
  position: number;
}

export interface TaskList {
  tasks: Task[];
}
