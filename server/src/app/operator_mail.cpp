#include "server/app/operator_mail.hpp"

#include <boost/asio/steady_timer.hpp>
#include <iostream>
#include <memory>
#include <mutex>

#include "server/app/billing_settings.hpp"
#include "server/app/services.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

std::mutex failure_mutex;
std::string failure_mode;  // guarded by failure_mutex

std::string current_failure() {
  std::lock_guard lock(failure_mutex);
  return failure_mode;
}

void schedule_delivery(Services& s, std::shared_ptr<boost::asio::steady_timer> timer) {
  timer->expires_after(std::chrono::seconds(2));
  timer->async_wait([&s, timer](const boost::system::error_code& ec) {
    if (ec) return;
    try {
      s.outbox.deliver_due(now_ms(), current_failure(), false);
    } catch (const std::exception& e) {
      std::cerr << "[server] operator mail delivery failed: " << e.what() << '\n';
    }
    schedule_delivery(s, timer);
  });
}

}  // namespace

bool operator_mail_configured() {
  return !billing_settings().operator_mail.empty();
}

void notify_operator(Services& s, const std::string& kind, const std::string& subject,
                     const std::string& about_name, const std::string& about_email) {
  if (!operator_mail_configured()) return;
  s.outbox.queue_notice(kind, billing_settings().operator_mail, subject,
                        subject + "\n\nCustomer: " + about_name + " <" + about_email + ">", about_name,
                        about_email);
}

void notify_operator_of_signup(Services& s, const std::string& name, const std::string& email) {
  notify_operator(s, "signup", "New sign-up: " + name, name, email);
}

void start_operator_mail(Services& s) {
  static std::once_flag started;
  if (!operator_mail_configured()) return;
  std::call_once(started,
                 [&s] { schedule_delivery(s, std::make_shared<boost::asio::steady_timer>(s.executor)); });
}

void set_operator_mail_failure(const std::string& error) {
  std::lock_guard lock(failure_mutex);
  failure_mode = error;
}

int deliver_operator_mail_now(Services& s) {
  return s.outbox.deliver_due(now_ms(), current_failure(), true);
}

}  // namespace brindlow::server
