/*
 * Maps request numbers to the factories that build their actions: an array indexed by ExeId for
 * services, a map keyed by SubId for charts. Registration has to come before creation, since a
 * number without a factory yields null. Registering a number again replaces its factory.
 */
#include "engine/core/RequestTable.h"

#include <algorithm>
#include <array>
#include <map>

namespace {

constexpr int kServiceCount = EngineRequest::kLastService - EngineRequest::kFirstService + 1;

struct RequestTable {
    std::array<ServiceFactory, kServiceCount> services{};
    std::map<int, ChartFactory> charts;
};

// Built on first use, so registration does not depend on the initialisation order of globals.
RequestTable& Table() {
    static RequestTable table;
    return table;
}

bool IsServiceExeId(int exeId) {
    return exeId >= EngineRequest::kFirstService && exeId <= EngineRequest::kLastService;
}

} // namespace

void RegisterService(int exeId, ServiceFactory factory) {
    if (IsServiceExeId(exeId)) Table().services[exeId - EngineRequest::kFirstService] = factory;
}

void RegisterChart(int subId, ChartFactory factory) {
    // A null factory removes the row, so `CreateChart` finds only factories it can call.
    if (factory)
        Table().charts[subId] = factory;
    else
        Table().charts.erase(subId);
}

void ClearRequestTable() {
    Table() = RequestTable{};
}

DirectAction* CreateService(int exeId, CommandDispatcher* dispatcher) {
    if (!IsServiceExeId(exeId)) return nullptr;
    const ServiceFactory factory = Table().services[exeId - EngineRequest::kFirstService];
    return factory ? factory(dispatcher) : nullptr;
}

ChartAction* CreateChart(int subId) {
    const auto it = Table().charts.find(subId);
    return it == Table().charts.end() ? nullptr : it->second();
}

bool IsPickFirstSubId(int subId) {
    constexpr std::array<int, 7> kPickFirst{5, 6, 8, 9, 10, 11, 54};
    return std::find(kPickFirst.begin(), kPickFirst.end(), subId) != kPickFirst.end();
}

bool IsResetSubId(int subId) {
    return subId == 45 || subId == 46;
}
