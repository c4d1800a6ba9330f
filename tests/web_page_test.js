// The browser build in headless chromium against klov-capture, which composes and mixes
// the intro natively: node web_page_test.js CASE, with
//   KLOV_CAPTURE (the klov-capture program), KLOV_DATA (the data folder),
//   KLOV_WEB (the build-web folder: site/ and klov.html), KLOV_WORK (a scratch folder).
// Cases: frames-served, frames-file, sound, keys, gate, pause, missing-data, archive (the page
// in the release archive).
"use strict";
const { execFileSync } = require("child_process");
const fs = require("fs");
const path = require("path");
const { Browser, serve } = require("./web_chromium.js");

const env = (name) => {
  if (!process.env[name]) throw new Error(name + " is not set");
  return path.resolve(process.env[name]);
};
const capture = env("KLOV_CAPTURE");
const data = env("KLOV_DATA");
const web = env("KLOV_WEB");
const work = env("KLOV_WORK");
fs.mkdirSync(work, { recursive: true });

const W = 640, H = 480;
const rate = 48000;

// Frame n (the last of n frames) as klov-capture composes it, as RGB bytes.
function captureFrame(n, keys) {
  const png = path.join(work, `frame-${n}${keys ? "-" + keys.replace(/[^a-z0-9]/g, "_") : ""}.png`);
  const args = ["--data", data, "--frames", String(n), "--quiet", "--force", png];
  if (keys) args.unshift("--keys", keys);
  execFileSync(capture, args, { stdio: ["ignore", "ignore", "inherit"] });
  const ppm = execFileSync("pngtopnm", [png], { maxBuffer: 1 << 24 });
  // P6\n640 480\n255\n then the pixels.
  const head = ppm.subarray(0, 20).toString("latin1").match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  if (!head || +head[1] !== W || +head[2] !== H) throw new Error("unexpected picture " + png);
  return ppm.subarray(head[0].length);
}

// The first seconds of klov-capture's sound: stereo 16-bit words at 48,000 a second.
function captureSound(seconds) {
  const y4m = path.join(work, "sound.y4m");
  execFileSync(capture, ["--data", data, "--seconds", String(seconds), "--size", "64x48",
                         "--quiet", "--force", y4m], { stdio: ["ignore", "ignore", "inherit"] });
  const wav = fs.readFileSync(y4m.replace(/\.y4m$/, ".wav"));
  let at = 12;
  while (at + 8 <= wav.length) {
    const id = wav.toString("latin1", at, at + 4), size = wav.readUInt32LE(at + 4);
    if (id === "data") return new Int16Array(wav.buffer.slice(wav.byteOffset + at + 8,
                                                              wav.byteOffset + at + 8 + size));
    at += 8 + size + (size & 1);
  }
  throw new Error("no sound in " + wav);
}

// Pixels that differ between the canvas (RGBA) and a captured frame (RGB).
function differences(rgba, rgb) {
  let count = 0, first = -1;
  for (let i = 0; i < W * H; i++) {
    if (rgba[4 * i] !== rgb[3 * i] || rgba[4 * i + 1] !== rgb[3 * i + 1] ||
        rgba[4 * i + 2] !== rgb[3 * i + 2]) {
      if (first < 0) first = i;
      count++;
    }
  }
  return { count, first };
}

function check(ok, what) {
  if (!ok) throw new Error(what);
  console.log("ok: " + what);
}

function sameFrame(rgba, rgb, what) {
  const d = differences(rgba, rgb);
  check(d.count === 0, what + (d.count ? ` (${d.count} pixels differ, the first at ` +
                                         `${d.first % W}, ${Math.floor(d.first / W)})` : ""));
}

const isState = (s) => `document.documentElement.dataset.klov === '${s}'`;

// Opens url and lets the intro start with a click; returns the page.
async function started(browser, url, hooks) {
  const page = await browser.newPage();
  if (hooks) await page.beforeLoad(hooks);
  await page.open(url);
  await page.until(isState("waiting"), "the start gate");
  await page.click();
  await page.until(`!(${isState("waiting")})`, "the start");
  return page;
}

async function framesCase(browser, base, where) {
  for (const n of [1, 120, 600]) {
    const page = await started(browser, `${base}?frames=${n}`);
    await page.until(isState("ended"), `the end after ${n} frames`);
    check((await page.frames()) === n, `${where}: ${n} frames composed`);
    sameFrame(await page.canvasPixels(), captureFrame(n), `${where}: frame ${n} is klov-capture's`);
    await page.send("Page.close");
  }
}

const cases = {
  async "frames-served"(browser) {
    const server = await serve(path.join(web, "site"));
    try {
      await framesCase(browser, server.url, "served");
    } finally {
      server.stop();
    }
  },

  async "frames-file"(browser) {
    await framesCase(browser, "file://" + path.join(web, "klov.html"), "from disk");
  },

  // The page as the release archive carries it (KLOV_WEB: the unpacked archive's folder).
  async archive(browser) {
    const page = await started(browser, "file://" + path.join(web, "klov.html") + "?frames=60");
    await page.until(isState("ended"), "the end after 60 frames");
    check((await page.frames()) === 60, "the archive's page: 60 frames composed");
    sameFrame(await page.canvasPixels(), captureFrame(60), "the archive's page: frame 60 is klov-capture's");
  },

  // The sound the page mixes over its first five seconds, sample for sample.
  async sound(browser) {
    const seconds = 5;
    const want = captureSound(seconds);
    check(want.length === 2 * rate * seconds, `klov-capture mixed ${seconds} s`);
    const page = await started(browser, "file://" + path.join(web, "klov.html"),
                               "window.klovTestSound = [];");
    await page.until(`window.klovTestSound.reduce((n, a) => n + a.length, 0) >= ${want.length}`,
                     `${seconds} s of sound`);
    const b64 = await page.eval(`(() => {
      const all = new Int16Array(${want.length});
      let at = 0;
      for (const a of window.klovTestSound) {
        if (at >= all.length) break;
        all.set(a.subarray(0, all.length - at), at);
        at += a.length;
      }
      const bytes = new Uint8Array(all.buffer);
      let s = "";
      for (let i = 0; i < bytes.length; i += 0x8000)
        s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(s);
    })()`);
    const buf = Buffer.from(b64, "base64");
    const got = new Int16Array(buf.buffer, buf.byteOffset, buf.length / 2);
    let first = -1, loud = 0;
    for (let i = 0; i < want.length; i++) {
      if (want[i] !== 0) loud++;
      if (got[i] !== want[i] && first < 0) first = i;
    }
    check(loud > want.length / 4, "the capture's sound is not silence");
    check(first < 0, `the page's first ${seconds} s of sound are klov-capture's` +
                     (first >= 0 ? ` (they part at sample frame ${first >> 1})` : ""));
  },

  // Space held over many frames, with the browser repeating it, toggles the letters once;
  // Escape and Q end the intro with the last frame left standing.
  async keys(browser) {
    const n = 240;
    const page = await started(browser, `file://${path.join(web, "klov.html")}?frames=${n}`);
    await page.until("Module._web_frame_count() >= 30", "frame 30");
    // Twelve key-downs in all: were the repeats taken as presses, the letters would be off.
    await page.key("down", "Space");
    for (let r = 0; r < 11; r++) {
      const f = await page.frames();
      await page.until(`Module._web_frame_count() >= ${f + 2}`, "two more frames");
      await page.key("down", "Space", true);
    }
    await page.key("up", "Space");
    await page.until(isState("ended"), `the end after ${n} frames`);
    // The letters take no part in anything else, so the last frame is the capture's with
    // Space from the start, whenever the press came.
    const last = await page.canvasPixels();
    sameFrame(last, captureFrame(n, "0:space"), "a held Space showed the letters once");
    check(differences(last, captureFrame(n)).count > 0, "the letters show in that frame");
    await page.send("Page.close");

    for (const key of ["Escape", "q"]) {
      const p = await started(browser, "file://" + path.join(web, "klov.html"));
      await p.until("Module._web_frame_count() >= 10", "frame 10");
      await p.key("down", key);
      await p.key("up", key);
      await p.until(isState("ended"), `the end on ${key}`);
      const at = await p.frames();
      const picture = await p.canvasPixels();
      await p.animationFrames(30);
      check((await p.frames()) === at, `${key} ended the intro at frame ${at}`);
      check(Buffer.compare(picture, await p.canvasPixels()) === 0 &&
            differences(picture, Buffer.alloc(W * H * 3)).count > 0,
            `the last frame stays after ${key}`);
      check(/again/.test(await p.eval("document.getElementById('line').textContent")),
            "the page says how to start again");
      await p.send("Page.close");
    }
  },

  // Nothing moves and nothing is mixed before the first gesture; that gesture (here Space)
  // is not the intro's. A wrong address option is told on the page, with no gate.
  async gate(browser) {
    const wrong = await browser.newPage();
    await wrong.open(`file://${path.join(web, "klov.html")}?fps=fast`);
    await wrong.until(isState("failed"), "the page's message");
    check(/\?fps= takes a whole number/.test(
            await wrong.eval("document.getElementById('line').textContent")),
          "?fps=fast is refused on the page");
    await wrong.send("Page.close");

    const n = 120;
    const page = await browser.newPage();
    await page.beforeLoad("window.klovTestSound = [];");
    const server = await serve(path.join(web, "site"));
    try {
      await page.open(`${server.url}?frames=${n}`);
      await page.until(isState("waiting"), "the start gate");
      await page.animationFrames(60);
      check((await page.frames()) === 0, "no frame before the gesture");
      check((await page.eval("window.klovTestSound.length")) === 0, "no sound before the gesture");
      check(/click or press a key/i.test(await page.eval("document.getElementById('gate').textContent")) &&
            !(await page.eval("document.getElementById('gate').hidden")), "the gate says what to do");
      await page.key("down", "Space");
      await page.key("up", "Space");
      await page.until(isState("ended"), `the end after ${n} frames`);
      check((await page.eval("window.klovTestSound.length")) > 0, "sound after the gesture");
      sameFrame(await page.canvasPixels(), captureFrame(n),
                "the gate's Space did not reach the intro");
    } finally {
      server.stop();
    }
  },

  // While the tab is hidden nothing is composed and nothing mixed; shown again, it goes on.
  // (Headless chromium keeps its tabs visible: the page is told otherwise, as a browser
  // tells it, and the animation frames go on coming, which the intro must let pass.)
  async pause(browser) {
    const page = await started(browser, "file://" + path.join(web, "klov.html"),
                               "window.klovTestSound = [];");
    await page.until("Module._web_frame_count() >= 10 && window.klovTestSound.length > 0",
                     "frames and sound");
    const tell = (hidden) => page.eval(`(() => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => ${hidden} });
      document.dispatchEvent(new Event("visibilitychange"));
    })()`);
    await tell(true);
    const frames = await page.frames();
    const mixed = await page.eval("window.klovTestSound.length");
    await page.animationFrames(60);
    check((await page.frames()) === frames, "no frame while hidden");
    check((await page.eval("window.klovTestSound.length")) === mixed, "no sound while hidden");
    await tell(false);
    await page.until(`Module._web_frame_count() > ${frames} + 10 && ` +
                     `window.klovTestSound.length > ${mixed}`, "frames and sound again");
    check(true, "frames and sound again once shown");
  },

  // A site without its data package, or with one that holds no readable pictures, says so
  // on the page instead of leaving a blank canvas.
  async "missing-data"(browser) {
    const damages = [
      ["missing", null, /data file/i],
      ["unreadable", (file) => fs.writeFileSync(file, Buffer.alloc(fs.statSync(file).size)),
       /klov-tamblor\.ppm|K\.ppm/],
    ];
    for (const [what, damage, names] of damages) {
      const site = path.join(work, "site-" + what);
      fs.rmSync(site, { recursive: true, force: true });
      fs.mkdirSync(site);
      for (const f of fs.readdirSync(path.join(web, "site"))) {
        if (f.endsWith(".data") && !damage) continue;
        fs.copyFileSync(path.join(web, "site", f), path.join(site, f));
        if (f.endsWith(".data")) damage(path.join(site, f));
      }
      const server = await serve(site);
      try {
        const page = await browser.newPage();
        await page.open(server.url);
        await page.until(isState("failed"), "the page's message");
        const text = await page.eval("document.getElementById('line').textContent");
        check(/could not/i.test(text) && names.test(text),
              `${what} data: the page says ${JSON.stringify(text)}`);
        check(await page.eval("document.getElementById('gate').hidden"), "no start gate");
        await page.send("Page.close");
      } finally {
        server.stop();
      }
    }
  },
};

(async () => {
  const name = process.argv[2];
  if (!cases[name]) {
    console.error("usage: node web_page_test.js " + Object.keys(cases).join("|"));
    process.exit(2);
  }
  const browser = await Browser.launch(120000);
  try {
    await cases[name](browser);
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error("FAILED: " + (e.stack || e));
  process.exit(1);
});
