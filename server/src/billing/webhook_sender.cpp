// Delivers the stand-in provider's events to our own webhook, the way a real provider would: signed,
// over HTTP, retried with back-off until answered 2xx.
#include <curl/curl.h>

#include <chrono>
#include <iostream>

#include "server/billing/billing.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {

namespace {
// Indexed by the number of attempts already made: five waits allow six posts, with 31 seconds of
// back-off between them in total.
constexpr int kBackoffSeconds[] = {1, 2, 4, 8, 16};
// libcurl treats any other return value as a write error, which would turn a 2xx answer into a
// failed delivery.
std::size_t discard(char*, std::size_t size, std::size_t n, void*) {
  return size * n;
}
}  // namespace

WebhookSender::WebhookSender(std::string url, std::string secret, std::int64_t delay_ms)
    : url_(std::move(url)), secret_(std::move(secret)), delay_ms_(delay_ms), thread_([this] { run(); }) {}

// Waits for a post in progress, then drops whatever is still queued.
WebhookSender::~WebhookSender() {
  {
    // Without the mutex the flag could change between run()'s check and its wait; the wake-up
    // would be lost and join() would hang.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void WebhookSender::send(const nlohmann::json& event) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(Delivery{now_ms() + delay_ms_, event.dump(), 0});
  }
  wake_.notify_all();
}

// Signs anew on each attempt, so a retry carries a current timestamp over the same body. Redirects
// are not followed and count as failures.
bool WebhookSender::post(const std::string& body) {
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  auto signature = "Brindlow-Signature: " + webhook_signature(secret_, now_ms() / 1000, body);
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  headers = curl_slist_append(headers, signature.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  long code = 0;
  bool ok = curl_easy_perform(curl) == CURLE_OK &&
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code >= 200 && code < 300;
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return ok;
}

void WebhookSender::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (queue_.empty()) {
      wake_.wait(lock);
      continue;
    }
    // The earliest due delivery goes next.
    auto next = queue_.begin();
    for (auto it = queue_.begin(); it != queue_.end(); ++it)
      if (it->due_ms < next->due_ms) next = it;
    auto wait = next->due_ms - now_ms();
    if (wait > 0) {
      // Releases the mutex while waiting; the queue is then searched again, since send() may have
      // added an earlier delivery.
      wake_.wait_for(lock, std::chrono::milliseconds(wait));
      continue;
    }
    // Copied and erased before unlocking, because a send() during the post may invalidate the
    // iterator.
    auto delivery = *next;
    queue_.erase(next);
    lock.unlock();
    bool ok = post(delivery.body);
    lock.lock();
    if (ok) continue;
    if (delivery.attempt >= static_cast<int>(std::size(kBackoffSeconds))) {
      std::cerr << "[billing] webhook delivery gave up after " << delivery.attempt + 1 << " attempts\n";
      continue;
    }
    // Counted from the end of the failed post: attempt 0 waits 1 s, attempt 4 waits 16 s.
    delivery.due_ms = now_ms() + kBackoffSeconds[delivery.attempt] * 1000LL;
    delivery.attempt += 1;
    queue_.push_back(std::move(delivery));
  }
}

}  // namespace brindlow::server
