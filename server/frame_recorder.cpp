#include "server/frame_recorder.h"

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "relay/relay_frame.h"
#include "relay/request_fields.h"
#include "util/text_codec.h"

using nlohmann::json;

namespace {

std::string NowUtc() {
    const auto now = std::chrono::system_clock::now();
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  static_cast<int>(millis % 1000));
    return text;
}

json TextList(const TextArray& items) {
    json list = json::array();
    for (const auto& item : items) list.push_back(ToUtf8(item));
    return list;
}

json DecodedFields(int32_t command, const ByteBuffer& payload) {
    const WideText text = DecodeFrameText(payload.data(), payload.size());
    if (command == RelayTextCommand) {
        const auto fields = TextRequestFields::parse(text);
        if (!fields) return nullptr;
        return {{"prompt", ToUtf8(fields->prompt)},
                {"systemPrompt", ToUtf8(fields->systemPrompt)},
                {"earlierUserMessages", TextList(fields->earlierUserMessages)},
                {"earlierAnswers", TextList(fields->earlierAnswers)},
                {"modelIndex", fields->modelIndex}};
    }
    if (command == RelayPictureCommand) {
        const auto fields = PictureRequestFields::parse(text);
        if (!fields) return nullptr;
        return {{"text", ToUtf8(fields->text)},
                {"engine", fields->engine},
                {"reserved3", ToUtf8(fields->reserved3)},
                {"xunfeiSize", fields->xunfeiSize},
                {"zhipuSize", fields->zhipuSize},
                {"tongyiStyle", fields->tongyiStyle},
                {"aspectRatio", fields->aspectRatio},
                {"maxPixels", fields->maxPixels},
                {"watermark", fields->watermark},
                {"doubleResolution", fields->doubleResolution},
                {"engineName", ToUtf8(fields->engineName)},
                {"reserved12", ToUtf8(fields->reserved12)}};
    }
    return nullptr;
}

}  // namespace

FrameRecorder::FrameRecorder(const std::string& path) : out_(path, std::ios::binary | std::ios::app) {
    if (!out_) throw std::runtime_error("cannot open the recording file " + path);
}

void FrameRecorder::record(const std::string& peer, const uint8_t* data, size_t size,
                           const std::string& note) {
    json line;
    line["time"] = NowUtc();
    line["peer"] = peer;
    line["size"] = size;
    if (const auto frame = DecodeRequestFrame(data, size)) {
        line["id"] = frame->requestId;
        line["command"] = frame->command;
        line["clientId"] = frame->clientId;
        line["fields"] = DecodedFields(frame->command, frame->payload);
    }
    if (!note.empty()) line["note"] = note;
    const std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace);
    std::lock_guard lock(mutex_);
    out_ << text << '\n';
    out_.flush();
}
