#pragma once
#include "server/backend.h"

// The back end of the shipped configuration: no network, deterministic answers. It recognises
// every kind of prompt the workbench sends and answers in the shape the workbench parses, with
// the offline mark inside the part each step keeps.
class OfflineTextBackend : public TextBackend {
public:
    [[nodiscard]] AnswerOutcome generate(const TextJob& job) override;
};

// Renders a PNG from the request text: same text and options, same picture.
class OfflinePictureBackend : public PictureBackend {
public:
    [[nodiscard]] PictureOutcome generate(const PictureJob& job) override;
};

// The mark that every offline answer carries.
inline constexpr char16_t OfflineMark[] = u"【离线】";

[[nodiscard]] WideText OfflineAnswerFor(const TextRequestFields& fields);
// Width and height the offline picture takes for the request's aspect ratio and pixel options.
void OfflinePictureSize(const PictureRequestFields& fields, int& width, int& height);
[[nodiscard]] ByteBuffer RenderOfflinePicture(const PictureRequestFields& fields);
