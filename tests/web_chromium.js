// Headless chromium driven over its DevTools protocol through a pipe (file descriptors 3
// and 4, JSON messages ended by a zero byte): no websocket and no package beyond node's own.
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

class Browser {
  // Starts chromium; every wait ends with an error after timeoutMs.
  static async launch(timeoutMs = 60000) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "klov-chromium-"));
    const args = [
      "--headless", "--remote-debugging-pipe", "--no-sandbox", "--no-first-run",
      "--no-default-browser-check", "--disable-extensions", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--mute-audio", "--disable-dev-shm-usage",
      // File pages may load nothing else; ours loads nothing else.
      "--user-data-dir=" + profile, "--window-size=1300,1000", "about:blank",
    ];
    const proc = spawn(process.env.KLOV_CHROMIUM || "chromium", args,
                       { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    const b = new Browser(proc, profile, timeoutMs);
    await b.send("Target.setDiscoverTargets", { discover: true });
    return b;
  }

  constructor(proc, profile, timeoutMs) {
    this.proc = proc;
    this.profile = profile;
    this.timeoutMs = timeoutMs;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.stderr = "";
    this.exited = false;
    proc.stderr.on("data", (d) => { this.stderr = (this.stderr + d).slice(-4000); });
    proc.on("exit", (code, sig) => {
      this.exited = true;
      for (const [, w] of this.waiting) w.reject(new Error("chromium ended (" + (sig || code) +
                                                           "):\n" + this.stderr));
      this.waiting.clear();
    });
    this.out = proc.stdio[3];
    let pending = Buffer.alloc(0);
    proc.stdio[4].on("data", (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      let end;
      while ((end = pending.indexOf(0)) >= 0) {
        const msg = JSON.parse(pending.subarray(0, end).toString("utf8"));
        pending = pending.subarray(end + 1);
        this.receive(msg);
      }
    });
  }

  receive(msg) {
    if (msg.id !== undefined) {
      const w = this.waiting.get(msg.id);
      if (!w) return;
      this.waiting.delete(msg.id);
      if (msg.error) w.reject(new Error(w.method + ": " + JSON.stringify(msg.error)));
      else w.resolve(msg.result);
      return;
    }
    for (const l of this.listeners.slice()) l(msg);
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.exited) return Promise.reject(new Error("chromium has ended:\n" + this.stderr));
    const id = this.nextId++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiting.delete(id);
        reject(new Error(method + ": no answer within " + this.timeoutMs + " ms"));
      }, this.timeoutMs);
      this.waiting.set(id, {
        method,
        resolve: (r) => { clearTimeout(timer); resolve(r); },
        reject: (e) => { clearTimeout(timer); reject(e); },
      });
      this.out.write(JSON.stringify(msg) + "\0");
    });
  }

  async newPage() {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, sessionId);
    await page.send("Page.enable");
    await page.send("Runtime.enable");
    return page;
  }

  async close() {
    if (!this.exited) {
      const ended = new Promise((r) => this.proc.once("exit", r));
      this.send("Browser.close").catch(() => {});
      const timer = setTimeout(() => this.proc.kill("SIGKILL"), 10000);
      await ended;
      clearTimeout(timer);
    }
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.console = [];
    browser.listeners.push((msg) => {
      if (msg.sessionId !== sessionId) return;
      if (msg.method === "Runtime.consoleAPICalled")
        this.console.push(msg.params.args.map((a) => a.value).join(" "));
      if (msg.method === "Runtime.exceptionThrown")
        this.console.push("exception: " + JSON.stringify(msg.params.exceptionDetails.text));
    });
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  // Runs script before any of the page's own (for test hooks).
  beforeLoad(source) {
    return this.send("Page.addScriptToEvaluateOnNewDocument", { source });
  }

  async open(url) {
    const loaded = new Promise((resolve) => {
      const l = (msg) => {
        if (msg.sessionId === this.sessionId && msg.method === "Page.loadEventFired") {
          this.browser.listeners.splice(this.browser.listeners.indexOf(l), 1);
          resolve();
        }
      };
      this.browser.listeners.push(l);
    });
    const r = await this.send("Page.navigate", { url });
    if (r.errorText) throw new Error("cannot open " + url + ": " + r.errorText);
    await loaded;
  }

  // The value of an expression (awaited when it is a promise).
  async eval(expression) {
    const r = await this.send("Runtime.evaluate",
                              { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails)
      throw new Error(expression + ": " + JSON.stringify(r.exceptionDetails.exception ||
                                                         r.exceptionDetails.text));
    return r.result.value;
  }

  // Waits, inside the page, until condition (an expression) holds; an error when it has
  // not within the browser's time limit.
  async until(condition, what) {
    const ms = this.browser.timeoutMs;
    const ok = await this.eval(`new Promise((resolve) => {
      const end = performance.now() + ${ms - 2000};
      const look = () => {
        let v = false;
        try { v = (${condition}); } catch (e) {}
        if (v) resolve(true);
        else if (performance.now() > end) resolve(false);
        else setTimeout(look, 4);
      };
      look();
    })`);
    if (!ok) {
      throw new Error("waited in vain for " + (what || condition) + "; state " +
                      (await this.eval("document.documentElement.dataset.klov")) +
                      ", page said:\n" + this.console.join("\n"));
    }
  }

  // Lets the page run count animation frames.
  animationFrames(count) {
    return this.eval(`new Promise((resolve) => {
      let left = ${count};
      const step = () => (--left <= 0 ? resolve(true) : requestAnimationFrame(step));
      requestAnimationFrame(step);
    })`);
  }

  state() {
    return this.eval("document.documentElement.dataset.klov || ''");
  }

  frames() {
    return this.eval("Module._web_frame_count()");
  }

  click(x = 320, y = 240) {
    const p = { x, y, button: "left", clickCount: 1 };
    return this.send("Input.dispatchMouseEvent", { type: "mousePressed", ...p })
      .then(() => this.send("Input.dispatchMouseEvent", { type: "mouseReleased", ...p }));
  }

  // A key going down (repeat: as the browser repeats a held key) or up.
  key(type, name, repeat = false) {
    const keys = {
      Space: { key: " ", code: "Space", keyCode: 32, text: " " },
      Escape: { key: "Escape", code: "Escape", keyCode: 27 },
      q: { key: "q", code: "KeyQ", keyCode: 81, text: "q" },
      f: { key: "f", code: "KeyF", keyCode: 70, text: "f" },
    };
    const k = keys[name];
    const params = { type: type === "up" ? "keyUp" : "keyDown", key: k.key, code: k.code,
                     windowsVirtualKeyCode: k.keyCode, nativeVirtualKeyCode: k.keyCode,
                     autoRepeat: repeat };
    if (type !== "up" && k.text) params.text = k.text;
    return this.send("Input.dispatchKeyEvent", params);
  }

  // The canvas as 640 x 480 RGBA bytes.
  async canvasPixels() {
    const b64 = await this.eval(`(() => {
      const c = document.getElementById("canvas");
      const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
      let s = "";
      for (let i = 0; i < d.length; i += 0x8000)
        s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
      return btoa(s);
    })()`);
    return Buffer.from(b64, "base64");
  }
}

// tools/serve-site.js on a folder, on a port of the system's choosing: { url, stop }.
async function serve(folder) {
  const proc = spawn(process.execPath, [path.join(__dirname, "..", "tools", "serve-site.js"),
                                        folder, "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((resolve, reject) => {
    let out = "";
    proc.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/^(http:\S+)\n/);
      if (m) resolve(m[1]);
    });
    proc.on("exit", () => reject(new Error("the server ended")));
  });
  return { url, stop: () => proc.kill() };
}

module.exports = { Browser, Page, serve };
