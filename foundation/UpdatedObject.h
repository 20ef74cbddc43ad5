#pragma once

class UpdatedObject;

// Closes one update bracket of its object when ended or destroyed.
class Update {
public:
    explicit Update(UpdatedObject* object) : object(object) {}
    Update(const Update&) = delete;
    Update& operator=(const Update&) = delete;
    ~Update() { endUpdate(); }
    void endUpdate();

private:
    UpdatedObject* object;
};

// Defers its change callback while update brackets are open; runs it once when the last closes.
class UpdatedObject {
public:
    enum State { cIdle = 0, cChangePending = 1, cNotifying = 2 };

    UpdatedObject() = default;
    virtual ~UpdatedObject() = default;

    void notifyChange();
    Update* beginUpdate();
    void endUpdate();

    int getUpdateDepth() const { return updateDepth; }
    State getState() const { return state; }

protected:
    virtual void change() = 0;

private:
    void runChange();
    State state = cIdle;
    int updateDepth = 0;
};

// A shared liveness flag: lets a callback learn whether the object it serves was deleted.
class FreeMonitor {
public:
    FreeMonitor() = default;
    FreeMonitor(const FreeMonitor&) = delete;
    FreeMonitor& operator=(const FreeMonitor&) = delete;

    bool isAlive() const { return alive; }
    void addRef() { ++references; }
    void release() {
        if (--references == 0)
            delete this;
    }
    void releaseByOwner() {
        alive = false;
        release();
    }

private:
    ~FreeMonitor() = default;
    bool alive = true;
    int references = 1;
};
