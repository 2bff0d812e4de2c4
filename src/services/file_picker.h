#pragma once

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace qv {

// Lets the user choose one file of any type; none when they cancel.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    virtual QCoro::Task<std::optional<QString>> pickFile() = 0;
};

} // namespace qv
