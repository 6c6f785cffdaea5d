#include "server/relay_service.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "relay/relay_frame.h"
#include "server/deny_list.h"
#include "server/frame_recorder.h"
#include "server/http_server.h"
#include "server/picture_store.h"
#include "server/web_host.h"
#include "util/text_codec.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

class WsSession;

std::string PeerText(const tcp::socket& socket) {
    beast::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    if (ec) return "?";
    const auto address = endpoint.address();
    if (address.is_v6()) return "[" + address.to_string() + "]:" + std::to_string(endpoint.port());
    return address.to_string() + ":" + std::to_string(endpoint.port());
}

std::string HostForAddress(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

struct RelayService::Impl {
    Impl(RelayConfig c, BackendSet b, RelayServiceOptions o)
        : config(std::move(c)),
          backends(std::move(b)),
          options(std::move(o)),
          pool(static_cast<size_t>(config.workerThreads)),
          denyList(config.denyList),
          pictureStore(config.pictureFolder, config.pictureMemoryBytes),
          webHost(config.webRoot, config.advertisedHost(), &pictureStore) {
        if (backends.models.size() != RelayModelCount || backends.engines.size() != RelayEngineCount) {
            throw std::runtime_error("the back-end set must cover every model and engine");
        }
    }

    RelayConfig config;
    BackendSet backends;
    RelayServiceOptions options;
    asio::io_context ioc;
    asio::thread_pool pool;
    DenyList denyList;
    PictureStore pictureStore;
    WebHost webHost;
    std::unique_ptr<FrameRecorder> recorder;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<asio::steady_timer> acceptRetry;
    std::shared_ptr<HttpListener> http;
    std::vector<std::thread> threads;
    RelayServiceStats stats;
    uint16_t relayPort = 0;
    std::string picturePrefix;
    std::atomic<bool> running{false};

    mutable std::mutex sessionsMutex;
    std::set<std::weak_ptr<WsSession>, std::owner_less<std::weak_ptr<WsSession>>> sessions;

    void accept();
};

namespace {

class WsSession : public std::enable_shared_from_this<WsSession> {
public:
    WsSession(tcp::socket socket, RelayService::Impl& service)
        : peer_(PeerText(socket)), ws_(std::move(socket)), service_(service) {}

    void run() {
        asio::dispatch(ws_.get_executor(), [self = shared_from_this()] { self->begin(); });
    }

    void close() {
        asio::post(ws_.get_executor(), [self = shared_from_this()] {
            if (self->closed_) return;
            if (!self->open_) {
                self->finish();
                return;
            }
            self->ws_.async_close(websocket::close_code::going_away,
                                  [self](beast::error_code) { self->finish(); });
        });
    }

    // Ends the connection as the back end asked: an orderly close or a TCP reset. Any thread.
    static void endAsAsked(const std::weak_ptr<WsSession>& weak, ReplyAction action) {
        auto self = weak.lock();
        if (!self) return;
        if (action == ReplyAction::Close) {
            self->close();
            return;
        }
        asio::post(self->ws_.get_executor(), [self] { self->finish(true); });
    }

    static void deliverOutcome(const std::weak_ptr<WsSession>& weak, RelayService::Impl& service,
                               ReplyAction action, ByteBuffer frame) {
        switch (action) {
            case ReplyAction::Reply:
                deliver(weak, service, std::move(frame));
                break;
            case ReplyAction::None:
                break;
            case ReplyAction::Close:
            case ReplyAction::Reset:
                endAsAsked(weak, action);
                break;
        }
    }

    // Called from any thread when a reply is ready.
    static void deliver(const std::weak_ptr<WsSession>& weak, RelayService::Impl& service, ByteBuffer frame) {
        auto self = weak.lock();
        if (!self) {
            ++service.stats.repliesDropped;
            return;
        }
        auto shared = std::make_shared<ByteBuffer>(std::move(frame));
        asio::post(self->ws_.get_executor(), [self, shared] { self->queue(shared, true); });
    }

private:
    void begin() {
        auto& socket = beast::get_lowest_layer(ws_).socket();
        beast::error_code ec;
        const auto endpoint = socket.remote_endpoint(ec);
        if (ec) {
            finish();
            return;
        }
        socket.set_option(tcp::no_delay(true), ec);
        if (service_.denyList.denies(endpoint.address())) {
            refuse();
            return;
        }
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.read_message_max(service_.config.maxMessageBytes);
        ws_.auto_fragment(false);
        ws_.async_accept([self = shared_from_this()](beast::error_code ec) { self->onAccepted(ec); });
    }

    // An orderly close before the upgrade: FIN first, then the client's bytes are drained so the
    // close does not turn into a reset.
    void refuse() {
        ++service_.stats.connectionsRefused;
        auto& stream = beast::get_lowest_layer(ws_);
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream.expires_after(std::chrono::seconds(2));
        drain();
    }

    void drain() {
        auto& stream = beast::get_lowest_layer(ws_);
        stream.async_read_some(asio::buffer(drainBuffer_),
                               [self = shared_from_this()](beast::error_code ec, size_t) {
                                   if (ec) {
                                       self->finish();
                                       return;
                                   }
                                   self->drain();
                               });
    }

    void onAccepted(beast::error_code ec) {
        if (ec) {
            finish();
            return;
        }
        open_ = true;
        ws_.binary(true);
        if (!service_.config.notice.empty()) {
            queue(std::make_shared<ByteBuffer>(EncodeNoticePush(FromUtf8(service_.config.notice))), false);
        }
        read();
    }

    void read() {
        ws_.async_read(buffer_,
                       [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (ec) {
            finish();
            return;
        }
        if (ws_.got_binary()) {
            const auto data = buffer_.cdata();
            handleFrame(static_cast<const uint8_t*>(data.data()), data.size());
        }
        buffer_.consume(buffer_.size());
        // A large request should not pin its memory for the rest of the connection.
        if (buffer_.capacity() > 1024 * 1024) buffer_ = beast::flat_buffer();
        if (!closed_) read();
    }

    void handleFrame(const uint8_t* data, size_t size) {
        ++service_.stats.framesReceived;
        auto frame = DecodeRequestFrame(data, size);
        const bool pushId =
            frame && (frame->requestId == RelayNoticePush || frame->requestId == RelayVersionPush);
        if (service_.recorder) {
            service_.recorder->record(peer_, data, size, !frame ? "short" : pushId ? "push id" : "");
        }
        if (!frame || pushId) return;
        switch (frame->command) {
            case RelayTextCommand:
                handleText(*frame);
                break;
            case RelayPictureCommand:
                handlePicture(*frame);
                break;
            case RelayStopPictureRetriesCommand:
                stopPictureRetries(frame->clientId);
                break;
            case RelayVersionCheckCommand:
                announceVersion();
                break;
            default:
                break;
        }
    }

    void replyNow(int64_t requestId, const WideText& answer, const WideText& message) {
        queue(std::make_shared<ByteBuffer>(EncodeAnswerReply(requestId, answer, message)), true);
    }

    void handleText(const RelayRequestFrame& frame) {
        auto fields = TextRequestFields::parse(DecodeFrameText(frame.payload.data(), frame.payload.size()));
        if (!fields) {
            replyNow(frame.requestId, {}, u"请求格式错误：生文请求的字段不全");
            return;
        }
        const int index = fields->modelIndex;
        if (index < 0 || index >= RelayModelCount) {
            replyNow(frame.requestId, {}, u"没有序号为 " + WideText::number(index) + u" 的模型");
            return;
        }
        auto job = std::make_shared<TextJob>();
        job->requestId = frame.requestId;
        job->clientId = frame.clientId;
        job->peer = peer_;
        job->fields = std::move(*fields);
        job->route = service_.config.models[index];
        auto backend = service_.backends.models[index];
        std::weak_ptr<WsSession> weak = weak_from_this();
        RelayService::Impl& service = service_;
        auto run = [job, backend] {
            AnswerOutcome outcome;
            try {
                outcome = backend->generate(*job);
            } catch (const std::exception& e) {
                outcome = {{}, u"生文失败：" + FromUtf8(e.what())};
            }
            if (outcome.answer.isEmpty() && outcome.message.isEmpty()) outcome.message = u"模型没有返回内容";
            return std::make_pair(outcome.action,
                                  EncodeAnswerReply(job->requestId, outcome.answer, outcome.message));
        };
        if (backend->answersAtOnce()) {
            auto [action, reply] = run();
            if (action == ReplyAction::Reply) {
                queue(std::make_shared<ByteBuffer>(std::move(reply)), true);
            } else {
                deliverOutcome(weak, service, action, {});
            }
            return;
        }
        asio::post(service_.pool, [weak, run, &service] {
            auto [action, reply] = run();
            deliverOutcome(weak, service, action, std::move(reply));
        });
    }

    void handlePicture(const RelayRequestFrame& frame) {
        auto fields =
            PictureRequestFields::parse(DecodeFrameText(frame.payload.data(), frame.payload.size()));
        if (!fields) {
            replyNow(frame.requestId, {}, u"请求格式错误：配图请求的字段不全");
            return;
        }
        // Without a valid choice the workbench names the first engine.
        const int index = fields->engine < 0 ? 0 : fields->engine;
        if (index >= RelayEngineCount) {
            replyNow(frame.requestId, {}, u"没有序号为 " + WideText::number(index) + u" 的配图引擎");
            return;
        }
        auto stop = std::make_shared<std::atomic<bool>>(false);
        const auto entry = pictureStops_.emplace(frame.clientId, stop);
        auto job = std::make_shared<PictureJob>();
        job->requestId = frame.requestId;
        job->clientId = frame.clientId;
        job->peer = peer_;
        job->fields = std::move(*fields);
        job->route = service_.config.engines[index];
        job->stopRetries = stop;
        auto backend = service_.backends.engines[index];
        std::weak_ptr<WsSession> weak = weak_from_this();
        RelayService::Impl& service = service_;
        asio::post(service_.pool, [weak, job, backend, &service, entry] {
            PictureOutcome outcome;
            try {
                outcome = backend->generate(*job);
            } catch (const std::exception& e) {
                outcome.message = u"配图失败：" + FromUtf8(e.what());
            }
            WideText address = outcome.address;
            if (address.isEmpty() && !outcome.bytes.empty()) {
                const std::string name = service.pictureStore.put(outcome.bytes, outcome.extension);
                if (name.empty()) {
                    outcome.message = u"配图失败：不支持的图片格式";
                } else {
                    address = FromUtf8(service.picturePrefix + name);
                }
            }
            if (address.isEmpty() && outcome.message.isEmpty())
                outcome.message = u"配图失败：引擎没有返回图片";
            if (auto self = weak.lock()) {
                asio::post(self->ws_.get_executor(), [self, entry] { self->pictureStops_.erase(entry); });
            }
            deliver(weak, service, EncodeAnswerReply(job->requestId, address, outcome.message));
        });
    }

    void stopPictureRetries(int64_t clientId) {
        const auto [first, last] = pictureStops_.equal_range(clientId);
        for (auto it = first; it != last; ++it) it->second->store(true);
    }

    void announceVersion() {
        const auto& version = service_.config.version;
        if (version.number <= 0) return;
        queue(std::make_shared<ByteBuffer>(EncodeVersionPush(
                  version.number, version.ask, FromUtf8(version.address), FromUtf8(version.notes))),
              false);
    }

    void queue(std::shared_ptr<ByteBuffer> frame, bool isReply) {
        if (closed_ || !open_) {
            if (isReply) ++service_.stats.repliesDropped;
            return;
        }
        writes_.push_back({std::move(frame), isReply});
        if (!writing_) write();
    }

    void write() {
        writing_ = true;
        const auto& front = writes_.front();
        ws_.async_write(asio::buffer(front.frame->data(), front.frame->size()),
                        [self = shared_from_this()](beast::error_code ec, size_t) { self->onWritten(ec); });
    }

    void onWritten(beast::error_code ec) {
        writing_ = false;
        if (ec) {
            finish();
            return;
        }
        if (writes_.front().isReply) ++service_.stats.repliesSent;
        writes_.pop_front();
        if (!writes_.empty() && !closed_) write();
    }

    // `reset`: the peer sees a TCP reset instead of an orderly end.
    void finish(bool reset = false) {
        if (closed_) return;
        closed_ = true;
        for (const auto& pending : writes_) {
            if (pending.isReply) ++service_.stats.repliesDropped;
        }
        writes_.clear();
        for (auto& [clientId, stop] : pictureStops_) stop->store(true);
        beast::error_code ignored;
        auto& stream = beast::get_lowest_layer(ws_);
        if (reset) {
            stream.socket().set_option(asio::socket_base::linger(true, 0), ignored);
        } else {
            stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        }
        stream.close();
        std::lock_guard lock(service_.sessionsMutex);
        service_.sessions.erase(weak_from_this());
    }

    struct PendingWrite {
        std::shared_ptr<ByteBuffer> frame;
        bool isReply;
    };

    std::string peer_;
    websocket::stream<beast::tcp_stream> ws_;
    RelayService::Impl& service_;
    beast::flat_buffer buffer_;
    std::deque<PendingWrite> writes_;
    bool writing_ = false;
    bool open_ = false;
    bool closed_ = false;
    std::multimap<int64_t, std::shared_ptr<std::atomic<bool>>> pictureStops_;
    std::array<char, 4096> drainBuffer_{};
};

}  // namespace

void RelayService::Impl::accept() {
    acceptor->async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        if (!running || ec == asio::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors and the like: wait a little instead of spinning.
            acceptRetry->expires_after(std::chrono::milliseconds(50));
            acceptRetry->async_wait([this](beast::error_code waitError) {
                if (!waitError && running) accept();
            });
            return;
        }
        auto session = std::make_shared<WsSession>(std::move(socket), *this);
        {
            std::lock_guard lock(sessionsMutex);
            sessions.insert(session);
        }
        session->run();
        accept();
    });
}

RelayService::RelayService(RelayConfig config, BackendSet backends, RelayServiceOptions options)
    : impl_(std::make_unique<Impl>(std::move(config), std::move(backends), std::move(options))) {}

RelayService::~RelayService() {
    stop();
}

void RelayService::start() {
    Impl& s = *impl_;
    if (s.running) return;
    if (!s.options.recordPath.empty()) s.recorder = std::make_unique<FrameRecorder>(s.options.recordPath);
    beast::error_code ec;
    const auto address = asio::ip::make_address(s.config.bindAddress, ec);
    if (ec) throw std::runtime_error("bind address \"" + s.config.bindAddress + "\" is not an IP address");
    try {
        s.acceptor = std::make_unique<tcp::acceptor>(asio::make_strand(s.ioc));
        const tcp::endpoint endpoint(address, s.config.relayPort);
        s.acceptor->open(endpoint.protocol());
        s.acceptor->set_option(asio::socket_base::reuse_address(true));
        s.acceptor->bind(endpoint);
        s.acceptor->listen(asio::socket_base::max_listen_connections);
        s.relayPort = s.acceptor->local_endpoint().port();
    } catch (const boost::system::system_error& e) {
        throw std::runtime_error("cannot listen for WebSocket on " + s.config.bindAddress + ":" +
                                 std::to_string(s.config.relayPort) + ": " + e.code().message());
    }
    try {
        s.http = std::make_shared<HttpListener>(s.ioc, tcp::endpoint(address, s.config.httpPort), s.webHost);
    } catch (const boost::system::system_error& e) {
        s.acceptor->close();
        throw std::runtime_error("cannot listen for HTTP on " + s.config.bindAddress + ":" +
                                 std::to_string(s.config.httpPort) + ": " + e.code().message());
    }
    s.picturePrefix = "http://" + HostForAddress(s.config.advertisedHost()) + ":" +
                      std::to_string(s.http->port()) + WebHost::PicturePrefix;
    s.acceptRetry = std::make_unique<asio::steady_timer>(s.acceptor->get_executor());
    s.running = true;
    s.accept();
    s.http->run();
    int threadCount = s.config.ioThreads;
    if (threadCount <= 0)
        threadCount = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    for (int i = 0; i < threadCount; ++i) s.threads.emplace_back([&s] { s.ioc.run(); });
}

void RelayService::stop() {
    Impl& s = *impl_;
    if (!s.running.exchange(false)) return;
    asio::post(s.acceptor->get_executor(), [&s] {
        beast::error_code ignored;
        s.acceptor->close(ignored);
        s.acceptRetry->cancel();
    });
    s.http->stop();
    std::vector<std::shared_ptr<WsSession>> open;
    {
        std::lock_guard lock(s.sessionsMutex);
        for (const auto& weak : s.sessions) {
            if (auto session = weak.lock()) open.push_back(session);
        }
    }
    for (const auto& session : open) session->close();
    open.clear();
    // Queued back-end work is abandoned (its connections are closing); running calls finish.
    s.pool.stop();
    s.pool.join();
    s.ioc.stop();
    for (auto& thread : s.threads) thread.join();
    s.threads.clear();
}

uint16_t RelayService::relayPort() const {
    return impl_->relayPort;
}
uint16_t RelayService::httpPort() const {
    return impl_->http ? impl_->http->port() : 0;
}
const RelayServiceStats& RelayService::stats() const {
    return impl_->stats;
}

size_t RelayService::openConnections() const {
    std::lock_guard lock(impl_->sessionsMutex);
    return impl_->sessions.size();
}

PictureStore& RelayService::pictures() {
    return impl_->pictureStore;
}
std::string RelayService::pictureAddressPrefix() const {
    return impl_->picturePrefix;
}
