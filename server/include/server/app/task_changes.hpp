#pragma once
// Changes to cards that people (through the routes) and bots (through the engine) make alike. Each one
// writes its activity entry and announces itself; call them inside the change's transaction.
#include <optional>
#include <string>
#include <vector>

#include "server/app/services.hpp"

namespace brindlow::server {

// The stages a card moves through, in board order.
const std::vector<std::pair<std::string, std::string>>& board_stages();  // id, title
bool is_board_stage(const std::string& status);

// Every task event goes to the whole team and is kept for replay.
EventScope team_scope(const std::string& workspace_id);
// Publishes `type` ("task.new", "task.updated") with the card as the board reads it.
void announce_task(Services& s, const std::string& type, const Task& t);
// Re-reads a card and announces "task.updated" (its counters changed); nothing when it is gone.
void announce_task_changed(Services& s, const std::string& workspace_id, const std::string& task_id);

// Moves a card to `status`, stamping or clearing its completion; the caller saves.
void apply_status(Services& s, Task& t, const std::string& status, const std::optional<std::string>& actor);
void apply_progress(Services& s, Task& t, std::int64_t progress, const std::optional<std::string>& actor);

json task_comment_json(const TaskComment& c);
// Stores a comment, announces it (and the card's new count) and tells the observers after commit.
TaskComment add_task_comment(Services& s, const Task& t, const std::string& author_member_id,
                             const std::string& body_md);

// Records a deliverable on the card (next version for the same name) and announces the card.
TaskArtifact add_task_artifact(Services& s, const Task& t, const Upload& up, const std::string& member_id);

// Positions closer than this cannot be split again by a mean: the column is renumbered 1..n.
constexpr double kMinPositionGap = 1e-9;
// Renumbers the column of `status` when two neighbours sit too close; announces every moved card.
void renumber_if_crowded(Services& s, const std::string& workspace_id, const std::string& status);

}  // namespace brindlow::server
