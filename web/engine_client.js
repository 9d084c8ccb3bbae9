// The engine's worker as the page speaks to it: requests of a kind, matched to their replies,
// with progress. One rule for stale replies: a request of a kind supersedes the one before it of
// the same kind, and a reply that is not wanted any more (superseded, or cancelled) resolves as
// null, so that a section only ever shows its latest answer. A section whose request is ended
// with the worker hears it through the request's `abandoned`, and puts itself back as it was.
//
// The worker protocol (worker.js): the page sends {id, type, ...}; the worker answers with
// {id, type: 'progress', phase, done, total} as the work goes and one {id, type: 'result', value}.

export class EngineClient {
    // `onReady` hears the worker's {games, grid} once, when its engine has loaded.
    constructor(onReady = null) {
        this.onReady = onReady;
        this.nextId = 1;
        this.gameMessage = null;
        this.latest = new Map(); // kind -> id of its request still wanted
        this.start();
    }

    start() {
        this.pending = new Map(); // id -> {kind, resolve, progress, abandoned}
        this.worker = new Worker('worker.js');
        this.worker.onmessage = (event) => this.receive(event.data);
        this.worker.onerror = (event) => {
            event.preventDefault();
            this.answerAll({ error: event.message || 'the engine failed' });
        };
        if (this.gameMessage) this.post(this.gameMessage);
    }

    receive(message) {
        if (message.type === 'ready') {
            if (this.onReady) this.onReady(message);
            this.onReady = null;
            return;
        }
        const request = this.pending.get(message.id);
        if (!request) return;
        if (message.type === 'progress') {
            if (request.progress && this.latest.get(request.kind) === message.id)
                request.progress(message);
            return;
        }
        this.pending.delete(message.id);
        request.resolve(this.latest.get(request.kind) === message.id ? message.value : null);
        if (this.latest.get(request.kind) === message.id) this.latest.delete(request.kind);
    }

    post(message) {
        const id = this.nextId++;
        this.worker.postMessage({ ...message, id });
        return id;
    }

    // Sends a request of this kind (the section that asks, such as 'answer'); resolves with the
    // worker's value, or null when the reply is no longer wanted. `progress` hears the work's
    // progress; `abandoned` is called if the worker is ended before the reply.
    request(kind, message, { progress = null, abandoned = null } = {}) {
        return new Promise((resolve) => {
            const id = this.post(message);
            this.pending.set(id, { kind, resolve, progress, abandoned });
            this.latest.set(kind, id);
        });
    }

    // Whether a request of this kind is under way.
    busy(kind) {
        return this.latest.has(kind);
    }

    // Selects the game, paid on these terms, here and in any worker that replaces this one.
    selectGame(name, text, terms = {}) {
        this.gameMessage = { type: 'game', name, text, terms };
        return this.request('game', this.gameMessage);
    }

    // Asks the request of this kind (a simulation, a CSV) to stop after its part in progress; its
    // reply still comes, with what was done.
    stop(kind) {
        if (this.latest.has(kind))
            this.worker.postMessage({ type: 'stop', id: this.latest.get(kind) });
    }

    // Gives up the request of this kind: its reply, if it comes, resolves as null.
    drop(kind) {
        this.latest.delete(kind);
    }

    // Answers every request still pending with `value` (null: not wanted), those that were
    // still wanted hearing that they were abandoned.
    answerAll(value) {
        const pending = [...this.pending];
        this.pending.clear();
        const wanted = new Map(this.latest);
        this.latest.clear();
        for (const [id, request] of pending) {
            const stillWanted = wanted.get(request.kind) === id;
            if (stillWanted && value === null && request.abandoned) request.abandoned();
            request.resolve(stillWanted ? value : null);
        }
    }

    // Ends whatever the worker does, every pending request resolving as null: a computation that
    // cannot stop itself (an exact law) is cancelled this way. With `restart`, a new worker takes
    // over, told the game again.
    end({ restart = false } = {}) {
        this.worker.terminate();
        this.answerAll(null);
        if (restart) this.start();
    }
}

// How many workers to run beside each other for work that splits into independent requests: one
// per core that the browser says it has, up to `most`, and one per 2 GB of the device's memory
// where the browser says how much it has (navigator.deviceMemory): each worker holds a law's
// memory, up to about 80 MB for a million tickets, and a phone gives a tab little.
export function workersFor(most) {
    const cores = navigator.hardwareConcurrency || 1;
    const memory = navigator.deviceMemory ? Math.floor(navigator.deviceMemory / 2) : most;
    return Math.max(1, Math.min(most, cores, memory));
}

// Several engines, each in a worker of its own, for requests that do not depend on each other
// (the budgets' points): each request goes to the next engine that is free.
export class EnginePool {
    constructor(size) {
        this.engines = Array.from({ length: size }, () => new EngineClient());
        this.ended = false;
    }

    get size() {
        return this.engines.length;
    }

    // Selects the game in every engine; resolves with the first engine's reply (null when not
    // wanted).
    async selectGame(name, text, terms = {}) {
        const replies = await Promise.all(this.engines.map((e) => e.selectGame(name, text, terms)));
        return replies.some((reply) => reply === null) ? null : replies[0];
    }

    // Hands the items to `ask(engine, item)`, each engine taking the next as it finishes one: the
    // first engine from the front of the list, the others from its back, so that with items
    // ordered by their cost the long ones start at once and the engines finish together. Each
    // reply, as it comes, goes to `hear(item, reply)`; no more items are handed out once `hear`
    // returns false or the pool is ended. Resolves when every item handed out has been heard.
    async each(items, ask, hear) {
        let front = 0;
        let back = items.length;
        let going = true;
        const serve = async (engine, fromFront) => {
            while (going && !this.ended && front < back) {
                const item = fromFront ? items[front++] : items[--back];
                const reply = await ask(engine, item);
                if (this.ended) return;
                if (hear(item, reply) === false) going = false;
            }
        };
        await Promise.all(this.engines.map((engine, i) => serve(engine, i === 0)));
    }

    end() {
        this.ended = true;
        for (const engine of this.engines) engine.end();
    }
}
