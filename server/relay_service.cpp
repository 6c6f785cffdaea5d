/*
 * Runs the relay service: it accepts TCP connections on the relay port, refuses denied addresses
 * before the upgrade, upgrades the rest to WebSocket and reads binary messages in pieces, weighing
 * large ones against a budget shared by all connections. Each decoded request is checked on the
 * connection's strand, then posted to a fair job queue whose worker threads call the back end. The
 * finished reply is posted back to the strand and written one frame at a time. Impl holds the
 * state every session shares: the configuration, back ends, queues, picture store, HTTP listener
 * and the set of live sessions under a mutex. start() must bind both listeners and fix the picture
 * address prefix before accepting and starting the network threads; stop() closes the acceptor,
 * then the sessions and queues, then stops the context and joins the threads.
 */
#include "server/relay_service.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "relay/relay_frame.h"
#include "relay/request_fields.h"
#include "server/deny_list.h"
#include "server/fair_job_queue.h"
#include "server/frame_budget.h"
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

// hardware_concurrency may report 0, which the clamp turns into 1; a 16-core machine gets 8
// threads, a 4-core one 4.
static int NetworkThreadCount(const RelayConfig& config) {
    if (config.ioThreads > 0) return config.ioThreads;
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

// Shared by the public RelayService methods and every session, which keep a reference to it, so it
// must outlive all sessions and network threads.
struct RelayService::Impl {
    Impl(RelayConfig c, BackendSet b, RelayServiceOptions o)
        : config(std::move(c)),
          backends(std::move(b)),
          options(std::move(o)),
          budget(std::make_shared<FrameBudget>(config.frameBudgetBytes)),
          // A connection's text requests being answered at once weigh at most a sixteenth of its
          // reply limit: answers can be several times their prompt, and every answer must fit.
          textJobs(config.workerThreads, config.textJobsPerClient, config.maxUnsentReplyBytes / 16),
          quickTextJobs(NetworkThreadCount(config), config.textJobsPerClient,
                        config.maxUnsentReplyBytes / 16),
          pictureJobs(config.workerThreads, config.picturesPerClient),
          denyList(config.denyList),
          pictureStore(config.pictureFolder, config.pictureMemoryBytes, config.pictureFolderBytes),
          webHost(config.webRoot, config.advertisedHost(), &pictureStore) {
        // Sessions index backends.models and backends.engines with indexes checked only against
        // RelayModelCount and RelayEngineCount, so any other size is refused here.
        if (backends.models.size() != RelayModelCount || backends.engines.size() != RelayEngineCount) {
            throw std::runtime_error("the back-end set must cover every model and engine");
        }
    }

    // Declared first so it is initialized first: the initializers below read the member config,
    // not the moved-from parameter.
    RelayConfig config;
    BackendSet backends;
    RelayServiceOptions options;
    // One context for the relay acceptor, every session and the HTTP listener, run by the threads
    // start() creates.
    asio::io_context ioc;
    std::shared_ptr<FrameBudget> budget;
    // Back-end work never runs on the network threads: text and pictures have queues of their
    // own, so pictures never wait behind text or the other way round.
    FairJobQueue textJobs;
    // Back ends that answer at once without blocking (offline) need no more threads than cores;
    // dozens of threads that mostly sleep would only add wake-ups per request.
    FairJobQueue quickTextJobs;
    FairJobQueue pictureJobs;
    DenyList denyList;
    PictureStore pictureStore;
    WebHost webHost;
    // Made in start() only when a record path is given; handleFrame skips recording when it is
    // null.
    std::unique_ptr<FrameRecorder> recorder;
    std::unique_ptr<tcp::acceptor> acceptor;
    // Runs on the acceptor's strand and delays the next accept after an accept error.
    std::unique_ptr<asio::steady_timer> acceptRetry;
    std::shared_ptr<HttpListener> http;
    std::vector<std::thread> threads;
    // Incremented on session strands and, in complete, on worker threads when a session is gone.
    RelayServiceStats stats;
    // Read from the bound acceptor in start(), so a configured port of 0 reports the port actually
    // assigned.
    uint16_t relayPort = 0;
    // Set in start() before the first accept; picture jobs read it when building addresses.
    std::string picturePrefix;
    // Atomic because stop() runs on the caller's thread while the accept handlers read it on
    // network threads.
    std::atomic<bool> running{false};

    mutable std::mutex sessionsMutex;
    // Weak entries, so the set keeps no session alive; owner_less lets finish() erase its own
    // entry through weak_from_this().
    std::set<std::weak_ptr<WsSession>, std::owner_less<std::weak_ptr<WsSession>>> sessions;

    void accept();
};

namespace {

// Messages are read in pieces of this size, so that a large one can be weighed against the frame
// budget before it is all in memory.
constexpr size_t ReadPieceBytes = 256 * 1024;
// From this size a frame counts against the frame budget.
constexpr size_t LargeFrameBytes = 1024 * 1024;

using Clock = std::chrono::steady_clock;

// Each session's socket is accepted with its own strand executor, so every handler here runs on
// that strand and the flags and counters below need no lock; run() and close() may be called from
// any thread, and complete from worker threads.
class WsSession : public std::enable_shared_from_this<WsSession> {
public:
    // peer_ is declared before ws_, so PeerText reads the socket before it is moved into the
    // stream; idleTimer_ uses the stream's executor so its handler runs on the same strand.
    WsSession(tcp::socket socket, RelayService::Impl& service)
        : peer_(PeerText(socket)),
          ws_(std::move(socket)),
          service_(service),
          idleTimer_(ws_.get_executor()),
          idleLimit_(std::chrono::seconds(service.config.idleTimeoutSeconds)) {}

    // The session must already be owned by a shared_ptr (accept uses make_shared) for
    // shared_from_this to work; the captured pointer keeps it alive until begin runs.
    void run() {
        asio::dispatch(ws_.get_executor(), [self = shared_from_this()] { self->begin(); });
    }

    // Posted rather than run inline so stop() and complete can call it from other threads. Before
    // the upgrade there is no WebSocket close to send, so finish() runs directly; otherwise
    // finish() follows the close handshake whatever its outcome.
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

private:
    // A failed remote_endpoint means the peer is already gone; a failed no_delay is ignored. The
    // deny check happens before any handshake byte is read.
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
        // The stream's own timer only bounds the opening and closing handshakes; an open
        // connection is watched by the session's idle timer, which costs nothing per message.
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = std::chrono::seconds(service_.config.handshakeTimeoutSeconds);
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        ws_.set_option(timeouts);
        // A message over this size fails the read, which sends onReadSome to finish().
        ws_.read_message_max(service_.config.maxMessageBytes);
        // Each reply leaves as a single frame.
        ws_.auto_fragment(false);
        // Pings, pongs and close frames count as activity; the callback only runs inside this
        // stream's reads, while the session is alive.
        ws_.control_callback(
            [this](websocket::frame_type, beast::string_view) { lastActivity_ = Clock::now(); });
        ws_.async_accept([self = shared_from_this()](beast::error_code ec) { self->onAccepted(ec); });
    }

    // An orderly close before the upgrade: FIN first, then the client's bytes are drained so the
    // close does not turn into a reset.
    void refuse() {
        // The two-second expiry on the TCP stream ends a drain that the client never ends, and the
        // failed read then calls finish().
        ++service_.stats.connectionsRefused;
        auto& stream = beast::get_lowest_layer(ws_);
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream.expires_after(std::chrono::seconds(2));
        drain();
    }

    // Reads and discards until the client closes, an error occurs or the expiry fires; each
    // completion rearms the read.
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

    // The job queue owners are registered only after the upgrade, so finish() and holdTextJobs
    // check them for null. The notice is queued before the first read, so it is the first frame
    // the client gets.
    void onAccepted(beast::error_code ec) {
        if (ec) {
            finish();
            return;
        }
        open_ = true;
        ws_.binary(true);
        textOwner_ = service_.textJobs.addOwner();
        quickTextOwner_ = service_.quickTextJobs.addOwner();
        pictureOwner_ = service_.pictureJobs.addOwner();
        lastActivity_ = Clock::now();
        watchIdle(lastActivity_ + idleLimit_);
        if (!service_.config.notice.empty()) {
            queue(std::make_shared<ByteBuffer>(EncodeNoticePush(FromUtf8(service_.config.notice))), false);
        }
        read();
    }

    // Closes a connection that neither sent nor took anything for the idle limit. One waiting
    // for an answer is not idle, unless its replies are stuck because it stopped reading.
    void watchIdle(Clock::time_point when) {
        idleTimer_.expires_at(when);
        idleTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            // A cancelled wait (from finish) arrives with an error and stops the loop.
            if (ec || self->closed_) return;
            const auto now = Clock::now();
            // Example with a 300 s limit: activity at 0, a request pending at 300 and nothing
            // being written, so activity becomes 300 and the next check is at 600; while a write
            // is stuck, the deadline stays and the connection is closed.
            if (!self->writing_ && self->pendingRequests_ > 0) self->lastActivity_ = now;
            const auto deadline = self->lastActivity_ + self->idleLimit_;
            if (now >= deadline) {
                self->finish();
                return;
            }
            self->watchIdle(deadline);
        });
    }

    // Example with the 16 MiB default: 10 MiB unsent plus 7 MiB of requests still answered gives
    // 17 MiB, so reading stops until onWritten or complete calls read() again.
    [[nodiscard]] bool readingPaused() const {
        // Requests still being answered count too: their replies are on the way.
        return unsentBytes_ + pendingRequestBytes_ > service_.config.maxUnsentReplyBytes;
    }

    // The guards keep at most one read in flight; a read that was skipped here is restarted by
    // onWritten, complete or onBudget.
    void read() {
        if (closed_ || reading_ || waitingForBudget_ || readingPaused()) return;
        reading_ = true;
        ws_.async_read_some(
            buffer_, ReadPieceBytes,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->onReadSome(ec); });
    }

    // Pieces accumulate in buffer_ until the whole message is in; every piece refreshes the idle
    // clock.
    void onReadSome(beast::error_code ec) {
        reading_ = false;
        if (ec) {
            finish();
            return;
        }
        lastActivity_ = Clock::now();
        if (!ws_.is_message_done()) {
            // The budget is asked once per message, when it passes 1 MiB. With the defaults, 64
            // MiB per message against 256 MiB, four large messages can be read at once.
            if (!largeHold_ && buffer_.size() >= LargeFrameBytes) {
                // Room for the largest message is taken up front, so frames admitted together
                // can always be finished.
                waitingForBudget_ = true;
                // The weak pointer keeps a closed session from being held by a waiting request;
                // the hold is posted onto the strand before the session is touched.
                std::weak_ptr<WsSession> weak = weak_from_this();
                auto executor = ws_.get_executor();
                service_.budget->acquire(service_.config.maxMessageBytes,
                                         [weak, executor](std::shared_ptr<FrameBudget::Hold> hold) {
                                             asio::post(executor, [weak, hold] {
                                                 if (auto self = weak.lock()) self->onBudget(hold);
                                             });
                                         });
                return;
            }
            read();
            return;
        }
        // Text (non-binary) messages are discarded without a reply.
        if (ws_.got_binary()) {
            const auto data = buffer_.cdata();
            // The hold drops from the largest message size to the real one, returning the rest to
            // the budget; it then travels with the request and is released when the job that owns
            // it is destroyed.
            if (largeHold_) largeHold_->shrinkTo(data.size());
            handleFrame(static_cast<const uint8_t*>(data.data()), data.size(), std::move(largeHold_));
        }
        largeHold_.reset();
        buffer_.consume(buffer_.size());
        // A large request should not pin its memory for the rest of the connection.
        if (buffer_.capacity() > LargeFrameBytes) buffer_ = beast::flat_buffer();
        read();
    }

    // If the connection closed while waiting, the hold is simply dropped here, giving its share
    // back.
    void onBudget(std::shared_ptr<FrameBudget::Hold> hold) {
        waitingForBudget_ = false;
        if (closed_) return;
        largeHold_ = std::move(hold);
        read();
    }

    // Every binary message counts as received. Messages without a header, or carrying a push id as
    // request id, are recorded and then dropped with no reply.
    void handleFrame(const uint8_t* data, size_t size, std::shared_ptr<FrameBudget::Hold> hold) {
        ++service_.stats.framesReceived;
        // The one copy of the payload: UTF-16 text, cut into fields in place.
        RelayRequest request = DecodeRelayRequest(data, size);
        const auto& header = request.header;
        const bool pushId =
            header && (header->requestId == RelayNoticePush || header->requestId == RelayVersionPush);
        if (service_.recorder) {
            service_.recorder->record(peer_, size, request, !header ? "short" : pushId ? "push id" : "");
        }
        if (!header || pushId) return;
        switch (header->command) {
            case RelayTextCommand:
                handleText(*header, std::move(request.text), size, std::move(hold));
                break;
            case RelayPictureCommand:
                handlePicture(*header, std::move(request.picture), size, std::move(hold));
                break;
            case RelayStopPictureRetriesCommand:
                stopPictureRetries(header->clientId);
                break;
            case RelayVersionCheckCommand:
                announceVersion();
                break;
            default:
                // Answered at once, as a request that cannot be served: the client would otherwise
                // wait out its whole limit. (Push ids were dropped above, so this reply is no push.)
                replyNow(header->requestId, {}, u"服务器不支持命令 " + WideText::number(header->command));
                break;
        }
    }

    // Such replies never count as pending, since no job was started for them.
    void replyNow(int64_t requestId, const WideText& answer, const WideText& message) {
        queue(std::make_shared<ByteBuffer>(EncodeAnswerReply(requestId, answer, message)), true);
    }

    // Counts a request until its reply is queued; a reply is handed back on the strand.
    void beginRequest(size_t frameBytes) {
        ++pendingRequests_;
        pendingRequestBytes_ += frameBytes;
    }

    // `action`: what the back end asked for instead of a plain reply (the scripted back end asks for
    // no reply, an orderly close or a TCP reset).
    static void complete(const std::weak_ptr<WsSession>& weak, RelayService::Impl& service, size_t frameBytes,
                         ByteBuffer reply, ReplyAction action = ReplyAction::Reply) {
        auto self = weak.lock();
        if (!self) {
            if (action == ReplyAction::Reply) ++service.stats.repliesDropped;
            return;
        }
        auto shared = std::make_shared<ByteBuffer>(std::move(reply));
        asio::post(self->ws_.get_executor(), [self, shared, frameBytes, action] {
            --self->pendingRequests_;
            self->pendingRequestBytes_ -= frameBytes;
            switch (action) {
                case ReplyAction::Reply:
                    self->queue(shared, true);
                    break;
                case ReplyAction::None:
                    break;
                case ReplyAction::Close:
                    self->close();
                    return;
                case ReplyAction::Reset:
                    self->finish(true);
                    return;
            }
            self->read();
        });
    }

    // Bad fields and indexes outside 0 to 23 are answered at once and never counted as pending.
    // Back ends that answer at once go to the quick queue under their own owner; the job is posted
    // with its frame size, and the captured hold keeps the budget until the job ends.
    void handleText(const RelayRequestHeader& header, std::optional<TextRequestFields> fields,
                    size_t frameBytes, std::shared_ptr<FrameBudget::Hold> hold) {
        if (!fields) {
            replyNow(header.requestId, {}, u"请求格式错误：生文请求的字段不全");
            return;
        }
        const auto index = ParseRelayIndex(fields->modelIndexText);
        if (!index || *index < 0 || *index >= RelayModelCount) {
            replyNow(header.requestId, {}, u"没有序号为 " + fields->modelIndexText + u" 的模型");
            return;
        }
        auto job = std::make_shared<TextJob>();
        job->requestId = header.requestId;
        job->clientId = header.clientId;
        job->peer = peer_;
        job->fields = std::move(*fields);
        job->route = service_.config.models[*index];
        auto backend = service_.backends.models[*index];
        std::weak_ptr<WsSession> weak = weak_from_this();
        RelayService::Impl& service = service_;
        beginRequest(frameBytes);
        const bool quick = backend->answersAtOnce();
        (quick ? service_.quickTextJobs : service_.textJobs)
            .post(
                quick ? quickTextOwner_ : textOwner_,
                [weak, job, backend, &service, frameBytes, hold] {
                    AnswerOutcome outcome;
                    try {
                        // A thrown exception becomes the reply's message, and an empty answer with
                        // no message gets a default message, so a reply always goes out.
                        outcome = backend->generate(*job);
                    } catch (const std::exception& e) {
                        outcome = {{}, u"生文失败：" + FromUtf8(e.what())};
                    }
                    if (outcome.answer.isEmpty() && outcome.message.isEmpty())
                        outcome.message = u"模型没有返回内容";
                    // The request's texts are not needed for the reply: let them go before it is built.
                    job->fields = {};
                    ByteBuffer reply = EncodeAnswerReply(job->requestId, outcome.answer, outcome.message);
                    const ReplyAction action = outcome.action;
                    // The answer text is freed before the reply is handed over, so only one copy
                    // waits for the strand.
                    outcome = {};
                    complete(weak, service, frameBytes, std::move(reply), action);
                },
                frameBytes);
    }

    void handlePicture(const RelayRequestHeader& header, std::optional<PictureRequestFields> fields,
                       size_t frameBytes, std::shared_ptr<FrameBudget::Hold> hold) {
        if (!fields) {
            replyNow(header.requestId, {}, u"请求格式错误：配图请求的字段不全");
            return;
        }
        // Without a valid choice the workbench names the first engine ("-1").
        const auto parsed = ParseRelayIndex(fields->engineText);
        // Examples: "-1" gives engine 0, "3" gives 3, and "16", "-2" or unparsable text give -1
        // and are refused below.
        const int index = parsed && *parsed == -1 ? 0 : parsed.value_or(-1);
        if (index < 0 || index >= RelayEngineCount) {
            replyNow(header.requestId, {}, u"没有序号为 " + fields->engineText + u" 的配图引擎");
            return;
        }
        // One stop flag per request, filed under the client id in a multimap, so several requests
        // from one client each get a flag and stopPictureRetries reaches them all.
        auto stop = std::make_shared<std::atomic<bool>>(false);
        // The multimap iterator stays valid while other entries come and go, so the job can hand
        // it back for erasing; only the strand touches the map.
        const auto entry = pictureStops_.emplace(header.clientId, stop);
        auto job = std::make_shared<PictureJob>();
        job->requestId = header.requestId;
        job->clientId = header.clientId;
        job->peer = peer_;
        job->fields = std::move(*fields);
        job->route = service_.config.engines[index];
        job->stopRetries = stop;
        auto backend = service_.backends.engines[index];
        std::weak_ptr<WsSession> weak = weak_from_this();
        RelayService::Impl& service = service_;
        beginRequest(frameBytes);
        service_.pictureJobs.post(pictureOwner_, [weak, job, backend, &service, entry, frameBytes, hold] {
            PictureOutcome outcome;
            try {
                outcome = backend->generate(*job);
            } catch (const std::exception& e) {
                outcome.message = u"配图失败：" + FromUtf8(e.what());
            }
            WideText address = outcome.address;
            // The picture store is used only when the back end gave bytes and no address; an empty
            // name from put means the format was not accepted.
            if (address.isEmpty() && !outcome.bytes.empty()) {
                const std::string name = service.pictureStore.put(outcome.bytes, outcome.extension);
                if (name.empty()) {
                    outcome.message = u"配图失败：不支持的图片格式";
                } else {
                    // The address points at the HTTP listener, built from the prefix fixed in
                    // start().
                    address = FromUtf8(service.picturePrefix + name);
                }
            }
            if (address.isEmpty() && outcome.message.isEmpty())
                outcome.message = u"配图失败：引擎没有返回图片";
            if (auto self = weak.lock()) {
                // Posted before complete posts the reply, so the strand erases the flag before the
                // reply is queued.
                asio::post(self->ws_.get_executor(), [self, entry] { self->pictureStops_.erase(entry); });
            }
            complete(weak, service, frameBytes, EncodeAnswerReply(job->requestId, address, outcome.message));
        });
    }

    // Only raises the flags; what stops is up to each back end. An unknown client id changes
    // nothing.
    void stopPictureRetries(int64_t clientId) {
        const auto [first, last] = pictureStops_.equal_range(clientId);
        for (auto it = first; it != last; ++it) it->second->store(true);
    }

    // A number of zero or below means nothing to announce, and no frame goes out; the push is not
    // a reply, so it is never counted.
    void announceVersion() {
        const auto& version = service_.config.version;
        if (version.number <= 0) return;
        queue(std::make_shared<ByteBuffer>(EncodeVersionPush(
                  version.number, version.ask, FromUtf8(version.address), FromUtf8(version.notes))),
              false);
    }

    // Frames are dropped before the upgrade and after finish(), with replies counted as dropped.
    // unsentBytes_ includes the frame being written until onWritten subtracts it.
    void queue(std::shared_ptr<ByteBuffer> frame, bool isReply) {
        if (closed_ || !open_) {
            if (isReply) ++service_.stats.repliesDropped;
            return;
        }
        unsentBytes_ += frame->size();
        writes_.push_back({std::move(frame), isReply});
        holdTextJobs();
        if (!writing_) write();
    }

    // While a connection's replies pile up unsent, its text requests are answered one at a time,
    // and not at all above the limit, instead of adding more replies that wait.
    void holdTextJobs() {
        // Owners exist only after the upgrade.
        if (!textOwner_) return;
        int limit = -1;
        if (unsentBytes_ > service_.config.maxUnsentReplyBytes) {
            limit = 0;
        } else if (writes_.size() > 1) {
            limit = 1;
        }
        if (limit == textLimit_) return;
        textLimit_ = limit;
        service_.textJobs.limit(textOwner_, limit);
        service_.quickTextJobs.limit(quickTextOwner_, limit);
    }

    // Only the front frame is written and only one write is in flight; its bytes stay owned by the
    // shared_ptr in writes_ until it is popped.
    void write() {
        writing_ = true;
        const auto& front = writes_.front();
        ws_.async_write(asio::buffer(front.frame->data(), front.frame->size()),
                        [self = shared_from_this()](beast::error_code ec, size_t) { self->onWritten(ec); });
    }

    // The read() call restarts reading that readingPaused or the reply limit had stopped.
    void onWritten(beast::error_code ec) {
        writing_ = false;
        if (ec) {
            finish();
            return;
        }
        lastActivity_ = Clock::now();
        if (writes_.front().isReply) ++service_.stats.repliesSent;
        unsentBytes_ -= writes_.front().frame->size();
        writes_.pop_front();
        holdTextJobs();
        if (!writes_.empty() && !closed_) write();
        read();
    }

    // `reset`: the peer sees a TCP reset instead of an orderly end.
    void finish(bool reset = false) {
        if (closed_) return;
        closed_ = true;
        for (const auto& pending : writes_) {
            if (pending.isReply) ++service_.stats.repliesDropped;
        }
        writes_.clear();
        unsentBytes_ = 0;
        // Running picture jobs see their flags raised and may give up retrying.
        for (auto& [clientId, stop] : pictureStops_) stop->store(true);
        // Requests still queued are dropped before they run; their replies could go nowhere.
        if (textOwner_) service_.stats.repliesDropped += service_.textJobs.close(textOwner_);
        if (quickTextOwner_) service_.stats.repliesDropped += service_.quickTextJobs.close(quickTextOwner_);
        if (pictureOwner_) service_.stats.repliesDropped += service_.pictureJobs.close(pictureOwner_);
        largeHold_.reset();
        idleTimer_.cancel();
        beast::error_code ignored;
        auto& stream = beast::get_lowest_layer(ws_);
        if (reset) {
            // A zero linger makes the close below send a TCP reset instead of a FIN.
            stream.socket().set_option(asio::socket_base::linger(true, 0), ignored);
        } else {
            stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        }
        stream.close();
        // The mutex is taken because stop() and openConnections() read the set from other threads;
        // after this the session lives only while pending handlers hold it.
        std::lock_guard lock(service_.sessionsMutex);
        service_.sessions.erase(weak_from_this());
    }

    // isReply decides whether the frame counts as sent or dropped in the statistics.
    struct PendingWrite {
        std::shared_ptr<ByteBuffer> frame;
        bool isReply;
    };

    std::string peer_;
    websocket::stream<beast::tcp_stream> ws_;
    RelayService::Impl& service_;
    asio::steady_timer idleTimer_;
    const Clock::duration idleLimit_;
    Clock::time_point lastActivity_ = Clock::now();
    beast::flat_buffer buffer_;
    std::deque<PendingWrite> writes_;
    // Sum of queued frames, the one being written included.
    uint64_t unsentBytes_ = 0;
    // Frame sizes of requests counted by beginRequest whose reply is not yet back on the strand.
    uint64_t pendingRequestBytes_ = 0;
    size_t pendingRequests_ = 0;
    bool writing_ = false;
    bool reading_ = false;
    bool waitingForBudget_ = false;
    // The limit last given to both text queues, so unchanged limits are not sent again.
    int textLimit_ = -1;
    // Set once the upgrade succeeds; close() and queue() rely on it.
    bool open_ = false;
    bool closed_ = false;
    // Budget hold for the message being read, present only once that message passes 1 MiB.
    std::shared_ptr<FrameBudget::Hold> largeHold_;
    std::shared_ptr<FairJobQueue::Owner> textOwner_;
    std::shared_ptr<FairJobQueue::Owner> quickTextOwner_;
    std::shared_ptr<FairJobQueue::Owner> pictureOwner_;
    std::multimap<int64_t, std::shared_ptr<std::atomic<bool>>> pictureStops_;
    // Used only by drain() for a refused connection.
    std::array<char, 4096> drainBuffer_{};
};

}  // namespace

// Each connection gets its own strand. Aborted accepts come from stop() closing the acceptor;
// other errors retry after 50 ms. The session enters the set before run(), so stop() can see it at
// once.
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

// Stopping here joins the network threads before Impl and the sessions' service reference go away.
RelayService::~RelayService() {
    stop();
}

// Does nothing when already running. A failure at any step throws before any thread starts, and a
// failing HTTP listener closes the relay acceptor first.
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
        // Read back so a configured port of 0 yields the port the system chose.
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
    // Set before the first accept, whose handler returns at once while running is false.
    s.running = true;
    s.accept();
    s.http->run();
    const int threadCount = NetworkThreadCount(s.config);
    for (int i = 0; i < threadCount; ++i) s.threads.emplace_back([&s] { s.ioc.run(); });
}

void RelayService::stop() {
    Impl& s = *impl_;
    // exchange lets only the first of several calls proceed, including the one from the
    // destructor.
    if (!s.running.exchange(false)) return;
    // Posted to the acceptor's strand, where the accept and retry handlers touch the acceptor and
    // timer.
    asio::post(s.acceptor->get_executor(), [&s] {
        beast::error_code ignored;
        s.acceptor->close(ignored);
        s.acceptRetry->cancel();
    });
    s.http->stop();
    // The sessions are copied under the mutex and closed outside it, since finish() takes the same
    // mutex on the sessions' strands.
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
    s.textJobs.stop();
    s.quickTextJobs.stop();
    s.pictureJobs.stop();
    s.ioc.stop();
    for (auto& thread : s.threads) thread.join();
    s.threads.clear();
}

// 0 before start().
uint16_t RelayService::relayPort() const {
    return impl_->relayPort;
}
uint16_t RelayService::httpPort() const {
    // 0 before start(), while no listener exists.
    return impl_->http ? impl_->http->port() : 0;
}
const RelayServiceStats& RelayService::stats() const {
    return impl_->stats;
}

// Counts sessions from accept until finish(), so connections still handshaking or being refused
// are included.
size_t RelayService::openConnections() const {
    std::lock_guard lock(impl_->sessionsMutex);
    return impl_->sessions.size();
}

PictureStore& RelayService::pictures() {
    return impl_->pictureStore;
}
// Empty before start().
std::string RelayService::pictureAddressPrefix() const {
    return impl_->picturePrefix;
}
