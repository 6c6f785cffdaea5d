#pragma once
// A plain form stands in for the main window: it owns the RelayHolder card as the main window's
// first activation makes it (id 65535, 523 x 236, centred), with settings and logs in a temporary
// data folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "platform/application.h"
#include "platform/dialog_log.h"
#include "relay/relay_frame.h"
#include "relay/request_fields.h"
#include "settings/typed_settings.h"
#include "support/relay_child.h"
#include "support/wait_for.h"
#include "util/date_time.h"
#include "util/file_basics.h"
#include "util/globals.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"
#include "windows/relay_holder.h"

// Records the connection's status events.
class StatusLog : public Generated<StatusLog> {
public:
    TextArray entries;
    QUORELLA_OBJECT(StatusLog, entries)

    int32_t OnStatus(ObjectBase*, int32_t, const WideText& status, const WideText& tooltip) {
        entries.push_back(status + u"|" + tooltip);
        return 0;
    }
    EventReceiver* receiver() { return events_.get(this); }
    [[nodiscard]] bool has(const WideText& entry) const {
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    }

private:
    OwnEventReceiver events_;
};

class ConnectionTest : public ::testing::Test {
protected:
    static constexpr int HolderId = 65535;

    void SetUp() override {
        // Boxes are logged to /dev/null and answered with OK, as in the executable's test runs; only
        // for these tests: the other tests of this program show their boxes.
        dialogLogWasSet = getenv(plat::DialogLogVariable) != nullptr;
        setenv(plat::DialogLogVariable, "/dev/null", 0);
        setenv("QUORELLA_DATA_DIR", data.path().c_str(), 1);
        RelayServerAddress.clear();
        SetRelayTestOverride(0, {});
        form = plat::Window::createForm(1320, 720, nullptr);
        form.show(true);
        settings.Load(SettingsPath());
    }

    void TearDown() override {
        holder.reset();
        if (form.exists()) form.destroy();
        PumpFor(20);
        SetRelayTestOverride(0, {});
        RelayServerAddress.clear();
        unsetenv("QUORELLA_DATA_DIR");
        if (!dialogLogWasSet) unsetenv(plat::DialogLogVariable);
    }

    [[nodiscard]] WideText SettingsPath() const { return GetDataFolder() + u"软件配置.ini"; }

    void StoreAddress(const WideText& address) {
        settings.CurrentSection = u"主界面";
        settings.SetText(u"服务器地址", address);
        settings.Save();
    }

    // What the main window's first activation does: make the card, which starts the connection.
    // `homePage`, when given, is known before the first connect: a push can arrive during it.
    void StartHolder(int port, const std::string& infoFileAddress,
                     std::function<WideText()> homePage = nullptr) {
        // Port 0 is the built-in one, where a relay the test did not start may listen: a relay of
        // the test's own that never said its port is a failure, not a fallback.
        ASSERT_GT(port, 0) << "the test's relay did not start";
        SetRelayTestOverride(port, FromUtf8(infoFileAddress));
        holder = std::make_unique<RelayHolder>();
        holder->Connection.Settings = &settings;
        if (homePage) holder->HomePageSource = std::move(homePage);
        holder->Connection.StatusChanged.bind(&StatusLog::OnStatus, statuses.receiver());
        const int width = 523;
        const int height = 236;
        ASSERT_TRUE(
            holder->Create(form, 1320 / 2 - width / 2, 720 / 2 - height / 2, width, height, HolderId));
    }

    RelayConnection& connection() { return holder->Connection; }
    RelayHolder& card() { return *holder; }
    [[nodiscard]] WideText buttonText() { return holder->ConnectButton().GetText(); }
    [[nodiscard]] bool cardShown() { return holder->window().exists() && holder->window().isVisible(); }

    [[nodiscard]] ByteBuffer logBytes() { return ReadFileBytes(connection().LogPath()); }
    [[nodiscard]] std::vector<WideText> logLines() {
        const ByteBuffer bytes = logBytes();
        std::vector<WideText> lines;
        if (bytes.size() < 2) return lines;
        WideText text = FromUtf16LeBytes({reinterpret_cast<const char*>(bytes.data()) + 2, bytes.size() - 2});
        int start = 0;
        for (int at = text.indexOf(u"\r\n"); at >= 0; at = text.indexOf(u"\r\n", start)) {
            lines.push_back(text.mid(start, at - start));
            start = at + 2;
        }
        return lines;
    }
    [[nodiscard]] int countLog(const WideText& prefix) {
        int count = 0;
        for (const auto& line : logLines())
            if (line.startsWith(prefix)) ++count;
        return count;
    }
    [[nodiscard]] bool logHas(const WideText& line) { return countLog(line) > 0; }

    // A text request as the workbench's text requests make them.
    bool RequestText(const WideText& prompt, WideText& answer, WideText& message,
                     int32_t kind = RelayReplyText) {
        TextRequestFields fields;
        fields.prompt = prompt;
        fields.modelIndex = 0;
        const ByteBuffer payload = fields.toPayload();
        return connection().SendRequest(RelayTextCommand, InstallationClientId(), &payload, kind, {}, answer,
                                        message);
    }

    test_support::TestFolder data;
    bool dialogLogWasSet = false;
    rg_KorvanePeiZhiLei settings;
    StatusLog statuses;
    plat::Window form;
    std::unique_ptr<RelayHolder> holder;
};
