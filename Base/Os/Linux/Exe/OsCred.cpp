#include "Base/Os/Linux/Exe/OsCred.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"

#include <libsecret/secret.h>
#include <string.h>
#include <sys/stat.h>

static const char CRED_TARGET[] = "Tarnwold";
static const char SECRET_SERVICE_NAME[] = "org.freedesktop.secrets";
static constexpr int CRED_BUS_TIMEOUT_MS = 5000;
static constexpr unsigned CRED_USER_BYTES = 1024;

static const SecretSchema s_schema = {
    .name = "com.mossgate.Credential",
    .flags = SECRET_SCHEMA_NONE,
    .attributes = {
        {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    .reserved = 0,
    .reserved1 = nullptr,
    .reserved2 = nullptr,
    .reserved3 = nullptr,
    .reserved4 = nullptr,
    .reserved5 = nullptr,
    .reserved6 = nullptr,
    .reserved7 = nullptr,
};

// The session bus's address as the bus library finds it, without starting a bus: the
// environment's, else the per-user socket in the runtime folder.
static bool SessionBusAddress(char* dest, unsigned bytes) {
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && address[0])
        return StrPrintfA(dest, bytes, "%s", address) + 1 < bytes;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return false;
    char socketPath[1024];
    StrPrintfA(socketPath, sizeof(socketPath), "%s/bus", runtime);
    struct stat st;
    if (stat(socketPath, &st) || !S_ISSOCK(st.st_mode))
        return false;
    return StrPrintfA(dest, bytes, "unix:path=%s", socketPath) + 1 < bytes;
}

// Only a service that is already running counts: asking for one to be started could hang
// the caller on a desktop that has none.
static bool SecretServiceRunning() {
    char address[1200];
    if (!SessionBusAddress(address, sizeof(address)))
        return false;
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        (GDBusConnectionFlags)(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                               G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", SECRET_SERVICE_NAME), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        CRED_BUS_TIMEOUT_MS, nullptr, &error);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return owned;
}

bool OsCredIsAvailable() {
    return SecretServiceRunning();
}

static bool CheckService(const char* consequence) {
    if (SecretServiceRunning())
        return true;
    LogWrite(LOG_TYPE_DEBUG, "No Secret Service is running: %s", consequence);
    return false;
}

static void LogFailure(const char* what, GError* error) {
    LogWrite(LOG_TYPE_ERROR, "Secret Service %s failed: %s", what, error ? error->message : "no answer");
    g_clear_error(&error);
}

static bool Finish(bool succeeded, OsCredResultProc callback, void* param) {
    if (callback)
        callback(succeeded, param);
    return succeeded;
}

bool OsCredWrite(const char16_t* userName, const char16_t* secret, OsCredResultProc callback, void* param) {
    ASSERT(userName);
    ASSERT(secret);
    if (!CheckService("the log-in is not remembered"))
        return Finish(false, callback, param);

    char user[CRED_USER_BYTES];
    StrUtf16ToUtf8(user, sizeof(user), userName);
    // One credential only: one for another user name goes first.
    GError* error = nullptr;
    secret_password_clear_sync(&s_schema, nullptr, &error, "target", CRED_TARGET, nullptr);
    g_clear_error(&error);

    // The service copies the secret into memory of its own; nothing here keeps a copy.
    SecretValue* value =
        secret_value_new((const gchar*)secret, (gssize)(StrLen(secret) * sizeof(char16_t)), "application/octet-stream");
    bool stored = secret_password_store_binary_sync(&s_schema, SECRET_COLLECTION_DEFAULT, CRED_TARGET, value, nullptr,
                                                    &error, "target", CRED_TARGET, "user", user, nullptr);
    secret_value_unref(value);
    if (!stored)
        LogFailure("store", error);
    return Finish(stored, callback, param);
}

bool OsCredRead(OsCredReadProc callback, void* param) {
    if (!CheckService("no log-in is remembered")) {
        if (callback)
            callback(nullptr, param);
        return false;
    }
    GError* error = nullptr;
    GList* items = secret_password_search_sync(&s_schema, (SecretSearchFlags)(SECRET_SEARCH_UNLOCK), nullptr, &error,
                                               "target", CRED_TARGET, nullptr);
    if (error)
        LogFailure("search", error);

    bool found = false;
    if (items) {
        SecretRetrievable* item = (SecretRetrievable*)items->data;
        SecretValue* value = secret_retrievable_retrieve_secret_sync(item, nullptr, &error);
        if (!value)
            LogFailure("read", error);
        gsize bytes = 0;
        const gchar* data = value ? secret_value_get(value, &bytes) : nullptr;
        if (data && bytes && !(bytes & 1)) {
            GHashTable* attributes = secret_retrievable_get_attributes(item);
            const char* user = attributes ? (const char*)g_hash_table_lookup(attributes, "user") : nullptr;
            char16_t userName[CRED_USER_BYTES];
            StrUtf8ToUtf16(userName, CRED_USER_BYTES, user ? user : "");
            if (attributes)
                g_hash_table_unref(attributes);

            unsigned chars = (unsigned)(bytes / sizeof(char16_t));
            char16_t* secret = (char16_t*)MEM_ALLOC((chars + 1) * sizeof(char16_t), 0);
            memcpy(secret, data, bytes);
            secret[chars] = 0;
            OsCredential credential = {userName, secret, chars};
            found = true;
            if (callback)
                callback(&credential, param);
            explicit_bzero(secret, (chars + 1) * sizeof(char16_t));
            MemFree(secret);
        }
        if (value)
            secret_value_unref(value);
        g_list_free_full(items, g_object_unref);
    }
    if (!found && callback)
        callback(nullptr, param);
    return found;
}

bool OsCredDelete(OsCredResultProc callback, void* param) {
    if (!CheckService("no remembered log-in to delete"))
        return Finish(false, callback, param);
    GError* error = nullptr;
    bool deleted = secret_password_clear_sync(&s_schema, nullptr, &error, "target", CRED_TARGET, nullptr);
    if (error)
        LogFailure("delete", error);
    return Finish(deleted, callback, param);
}
