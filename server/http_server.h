#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>

#include "server/web_host.h"

// Serves the web host over HTTP/1.1 (GET and HEAD; keep-alive). The web host must outlive it.
class HttpListener : public std::enable_shared_from_this<HttpListener> {
public:
    // Throws boost::system::system_error when the endpoint cannot be bound.
    HttpListener(boost::asio::io_context& ioc, const boost::asio::ip::tcp::endpoint& endpoint,
                 const WebHost& host);
    void run();
    void stop();
    [[nodiscard]] uint16_t port() const { return port_; }

private:
    void accept();

    boost::asio::io_context& ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    const WebHost& host_;
    uint16_t port_ = 0;
};
