#pragma once
// For a test program that makes the workbench's relay connection or banner in its own process
// (the main window's first activation connects): include this header in one of its sources. Before
// every test the relay's port, its info file and the maker's web host (the banner's news) point at
// a loopback port the program holds and nobody answers on, so a connect or fetch there is refused at
// once and no test meets a relay or web host it did not start (a user's relay on 127.0.0.1:1992 and
// 1993). A test that starts a relay or web host of its own sets its addresses on top, as before.
#include <gtest/gtest.h>

#include "own_addresses.h"
#include "relay/relay_address.h"
#include "util/globals.h"
#include "util/text_codec.h"

namespace test_support {

class OwnRelayAddresses : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        static const OwnLoopbackPort refusing;
        SetRelayTestOverride(refusing.port(), FromUtf8(refusing.url() + "qxr.txt"));
        MakerWebHostAddress = FromUtf8(refusing.url());
    }
};

inline const bool ownRelayAddressesListening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new OwnRelayAddresses);
    return true;
}();

}  // namespace test_support
