#include "creation/relay_holder.h"

bool RelayConnection::equals(const ObjectBase& other) const {
    return &other == this;
}
std::unique_ptr<ObjectBase> RelayConnection::clone() const {
    return std::make_unique<RelayConnection>();
}
bool RelayConnection::assignFrom(const ObjectBase& other) {
    return dynamic_cast<const RelayConnection*>(&other) != nullptr;
}
void RelayConnection::resetToDefault() {}
std::string RelayConnection::debugText() const {
    return "RelayConnection{}";
}
void RelayConnection::save(ObjectStream&) const {}
void RelayConnection::load(ObjectStream&) {}

void RelayConnection::Start() {
    RaiseStatus(u"未连接", u"中继服务的连接尚未建立");
}

void RelayConnection::RaiseStatus(const WideText& status, const WideText& tip) {
    StatusChanged.fire(this, status, tip);
}
