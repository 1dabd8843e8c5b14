#pragma once

#include "Containers/SharedPtr.h"

namespace Quendal {

// Completion notice of an asynchronous operation. The operation fills a
// parameters record on its own stack and passes its address; the record is
// valid only during the call.
class Callback {
public:
    typedef void (*Function)(void* data);

    explicit Callback(Function function = nullptr) : mFunction(function) {}
    virtual ~Callback() {}

    virtual void invoke(void* data) {
        if (mFunction != nullptr) mFunction(data);
    }

protected:
    Function mFunction;
};

// A receiver object and one of its member functions. The receiver is not owned
// and must outlive every pending operation that holds the callback.
template <typename T>
class MemberCallback : public Callback {
public:
    typedef void (T::*Method)(void* data);

    MemberCallback(T* object, Method method) : Callback(nullptr), mObject(object), mMethod(method) {}

    void invoke(void* data) override {
        if (mMethod != nullptr && mObject != nullptr) (mObject->*mMethod)(data);
    }

private:
    T* mObject;
    Method mMethod;
};

// The usual way of making a callback handle: MemberCallback bound to object,
// wrapped in its own handle type and converted to SharedPtr<Callback>.
template <typename T>
SharedPtr<Callback> makeCallback(T* object, typename MemberCallback<T>::Method method) {
    SharedPtr<MemberCallback<T>> cb(new MemberCallback<T>(object, method));
    return static_pointer_cast<Callback>(cb);
}

inline SharedPtr<Callback> makeCallback(Callback::Function function) {
    return SharedPtr<Callback>(new Callback(function));
}

}  // namespace Quendal
