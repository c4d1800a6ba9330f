// The time a frame takes in the page (compose and present, as the page measures it) over
// n frames at full speed in headless chromium: node web_frame_time.js SITE_FOLDER N.
"use strict";
const path = require("path");
const { Browser, serve } = require("../tests/web_chromium.js");

(async () => {
  const site = path.resolve(process.argv[2]);
  const n = Number(process.argv[3] || 600);
  const server = await serve(site);
  const url = server.url;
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
    server.stop();
  }
})().catch((e) => {
  console.error(e.stack || e);
  process.exit(1);
});
