#pragma once

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace qv {

// Where a product photo comes from: the path of a picture file the user
// chose, or none when they cancelled.
class PhotoPicker {
public:
    virtual ~PhotoPicker() = default;
    virtual QCoro::Task<std::optional<QString>> pickImage() = 0;
};

} // namespace qv
