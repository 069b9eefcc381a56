// RelaxedAtomic<T>: a number that several threads write and read, where the
// value itself is all that matters (figures that are only reported, settings
// that are read one field at a time). Every access is one atomic operation in
// relaxed order: no torn or lost values, no ordering of other memory. It reads
// and assigns like a plain number; copying copies the current value.
#pragma once

#include <atomic>
#include <limits>
#include <type_traits>

template <typename T>
class RelaxedAtomic {
  public:
    constexpr RelaxedAtomic(T value = T{}) noexcept : m_value(value) {}
    RelaxedAtomic(const RelaxedAtomic& other) noexcept : m_value(other.Load()) {}
    RelaxedAtomic& operator=(const RelaxedAtomic& other) noexcept {
        Store(other.Load());
        return *this;
    }
    RelaxedAtomic& operator=(T value) noexcept {
        Store(value);
        return *this;
    }

    operator T() const noexcept { return Load(); }
    T Load() const noexcept { return m_value.load(std::memory_order_relaxed); }
    void Store(T value) noexcept { m_value.store(value, std::memory_order_relaxed); }

    RelaxedAtomic& operator+=(T amount) noexcept {
        m_value.fetch_add(amount, std::memory_order_relaxed);
        return *this;
    }
    RelaxedAtomic& operator++() noexcept { return *this += T{1}; }

    // Adds a non-negative amount, staying at the largest value instead of
    // wrapping (a counter after a very long session).
    void AddSaturated(T amount) noexcept requires std::is_integral_v<T> {
        constexpr T kMax = std::numeric_limits<T>::max();
        T old = Load();
        while (!m_value.compare_exchange_weak(old, old > kMax - amount ? kMax : old + amount,
                                              std::memory_order_relaxed)) {
        }
    }

  private:
    std::atomic<T> m_value;
};
