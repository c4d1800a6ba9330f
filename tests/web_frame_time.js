// The time a frame takes in the page (compose and present, as the page measures it) over
// n frames at full speed in headless chromium: node web_frame_time.js SITE_FOLDER N.
"use strict";
const { spawn } = require("child_process");
const path = require("path");
const { Browser } = require("./web_chromium.js");

(async () => {
  const site = path.resolve(process.argv[2]);
  const n = Number(process.argv[3] || 600);
  const server = spawn(process.execPath, [path.join(__dirname, "..", "tools", "serve-site.js"),
                                          site, "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((resolve) => {
    let out = "";
    server.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/^(http:\S+)\n/);
      if (m) resolve(m[1]);
    });
  });
  const browser = await Browser.launch(120000);
  try {
    const page = await browser.newPage();
    await page.open(`${url}?fps=0&frames=${n}`);
    await page.until("document.documentElement.dataset.klov === 'waiting'");
    const t0 = Date.now();
    await page.click();
    await page.until("document.documentElement.dataset.klov === 'ended'");
    const wall = (Date.now() - t0) / 1000;
    const busy = await page.eval("Module._web_busy_ms()");
    console.log(`frame in page (compose and present): ${(busy / n).toFixed(2)} ms on average` +
                ` over ${n} frames; ${(n / wall).toFixed(1)} frames a second at ?fps=0`);
  } finally {
    await browser.close();
    server.kill();
  }
})().catch((e) => {
  console.error(e.stack || e);
  process.exit(1);
});
