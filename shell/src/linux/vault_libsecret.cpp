// The credential vault on Linux: the Secret Service (gnome-keyring and friends) through libsecret.
#include <libsecret/secret.h>

#include <functional>
#include <stop_token>

#include "shell/gobject_ptr.hpp"
#include "shell/platform/vault.hpp"

namespace shell::platform {
namespace {

const SecretSchema* session_schema() {
  // The schema name is not matched, so entries are found by their service and account attributes alone.
  static const SecretSchema schema = {"app.brindlow.desktop.Session",
                                      SECRET_SCHEMA_DONT_MATCH_NAME,
                                      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, {}}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// A cancellable that is cancelled when the waiting side gives up, so an abandoned D-Bus call ends instead
// of hanging on a frozen or prompting keyring daemon.
class CallCancellable {
 public:
  explicit CallCancellable(std::stop_token stop)
      : cancellable_(g_cancellable_new()),
        on_stop_(std::move(stop), [c = cancellable_.get()] { g_cancellable_cancel(c); }) {}
  GCancellable* get() const { return cancellable_.get(); }

 private:
  GObjectPtr<GCancellable> cancellable_;
  std::stop_callback<std::function<void()>> on_stop_;
};

std::string error_text(const GErrorPtr& error) {
  return error ? error->message : "unknown vault failure";
}

class SecretServiceVault final : public Vault {
 public:
  explicit SecretServiceVault(std::string_view service) : service_(service) {}

  std::expected<std::optional<std::string>, std::string> read(std::string_view account,
                                                              std::stop_token stop) override {
    CallCancellable cancel(std::move(stop));
    GError* raw = nullptr;
    const std::string acct(account);
    gchar* found = secret_password_lookup_sync(session_schema(), cancel.get(), &raw, "service",
                                               service_.c_str(), "account", acct.c_str(), nullptr);
    GErrorPtr error(raw);
    if (error) return std::unexpected(error_text(error));
    if (found == nullptr) return std::optional<std::string>{};
    std::string value(found);
    secret_password_free(found);
    return value;
  }

  std::expected<void, std::string> write(std::string_view account, std::string_view secret,
                                         std::stop_token stop) override {
    CallCancellable cancel(std::move(stop));
    GError* raw = nullptr;
    const std::string acct(account);
    const std::string value(secret);
    const std::string label = "Brindlow session (" + acct + ")";
    const bool ok = secret_password_store_sync(session_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                               value.c_str(), cancel.get(), &raw, "service", service_.c_str(),
                                               "account", acct.c_str(), nullptr);
    GErrorPtr error(raw);
    if (!ok || error) return std::unexpected(error_text(error));
    return {};
  }

  std::expected<void, std::string> erase(std::string_view account, std::stop_token stop) override {
    CallCancellable cancel(std::move(stop));
    GError* raw = nullptr;
    const std::string acct(account);
    // FALSE without an error means there was nothing to remove, which is what the caller wanted.
    secret_password_clear_sync(session_schema(), cancel.get(), &raw, "service", service_.c_str(), "account",
                               acct.c_str(), nullptr);
    GErrorPtr error(raw);
    if (error) return std::unexpected(error_text(error));
    return {};
  }

 private:
  std::string service_;
};

}  // namespace

std::shared_ptr<Vault> make_os_vault(std::string_view service) {
  return std::make_shared<SecretServiceVault>(service);
}

}  // namespace shell::platform
