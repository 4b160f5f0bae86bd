#pragma once
// Notices to the service's operator (--operator-mail): one on each sign-up and on each billing event that
// moves money or a plan. They are queued with the change they report and delivered by a worker; a failed
// send is tried again later and never holds up the sign-up or payment it is about.
#include <string>

namespace brindlow::server {

struct Services;

// Whether an operator address is configured (otherwise nothing is queued).
bool operator_mail_configured();
// Queues a notice of `kind` "signup" or "billing" about a customer; nothing without an operator address.
void notify_operator(Services& s, const std::string& kind, const std::string& subject,
                     const std::string& about_name, const std::string& about_email);
void notify_operator_of_signup(Services& s, const std::string& name, const std::string& email);
// Starts the delivery worker on the server's executor (once per process, when configured).
void start_operator_mail(Services& s);
// Development switch: every send fails with `error` ("" sends normally).
void set_operator_mail_failure(const std::string& error);
// Runs one delivery pass now, ignoring when each notice is due (development). Returns how many were tried.
int deliver_operator_mail_now(Services& s);

}  // namespace brindlow::server
