#pragma once

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace qv {

// Where a product photo comes from: the path of a picture file the user
// chose or took with the camera, or none when they cancelled.
class PhotoPicker {
public:
    virtual ~PhotoPicker() = default;
    virtual QCoro::Task<std::optional<QString>> pickImage() = 0;
    virtual bool hasCamera() const { return false; }
    virtual QCoro::Task<std::optional<QString>> takePhoto() { co_return std::nullopt; }
};

} // namespace qv
