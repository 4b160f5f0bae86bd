import { Link } from 'react-router-dom';

/** The product mark; a link home inside the app, plain on the signed-out pages. */
export function Brand({ to }: { to?: string }) {
  const content = (
    <>
      <span className="brand__mark" aria-hidden="true">
        B
      </span>
      <span>Brindlow</span>
    </>
  );
  return to ? (
    <Link to={to} className="brand">
      {content}
    </Link>
  ) : (
    <span className="brand">{content}</span>
  );
}
