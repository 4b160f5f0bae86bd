// Loaded first by the bench copy of the client: notes when the first message row of a conversation has
// been painted (the frame after it entered the document), as wall-clock milliseconds so the driver can
// compare it with the process's start. Read back as window.__benchPaint, or from the console line.
(() => {
  const painted = () => {
    requestAnimationFrame(() =>
      setTimeout(() => {
        const at = performance.timeOrigin + performance.now();
        window.__benchPaint = at;
        console.log(`bench-painted ${at.toFixed(1)}`);
      }, 0),
    );
  };
  const watch = new MutationObserver(() => {
    if (document.querySelector('.timeline .message')) {
      watch.disconnect();
      painted();
    }
  });
  watch.observe(document, { childList: true, subtree: true });
})();
