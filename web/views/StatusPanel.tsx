/** The title-and-sentence block of the status screens. */
export function StatusPanel({ title, body }: { readonly title: string; readonly body: string }) {
  return (
    <section className="status">
      <h1 className="status__title">{title}</h1>
      <p className="status__body">{body}</p>
    </section>
  );
}
