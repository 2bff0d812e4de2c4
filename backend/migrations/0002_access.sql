-- Row security: a signed-in account reads and writes only the rows of the
-- businesses it belongs to. The anonymous key reads and writes no table.

-- The caller's businesses. Security definer so the policies of
-- business_members can ask about memberships without recursing into
-- their own rules; each answers only about the caller.

begin;

create function public.member_business_ids()
returns setof text
language sql stable security definer
set search_path = ''
as $$
    select b.id from public.businesses b where b.id = (select auth.uid())::text
    union
    select m.business_id from public.business_members m where m.user_id = (select auth.uid())::text
$$;

create function public.owned_business_ids()
returns setof text
language sql stable security definer
set search_path = ''
as $$
    select b.id from public.businesses b where b.id = (select auth.uid())::text
    union
    select m.business_id from public.business_members m
    where m.user_id = (select auth.uid())::text and m.role = 'owner'
$$;

create function public.managed_business_ids()
returns setof text
language sql stable security definer
set search_path = ''
as $$
    select m.business_id from public.business_members m
    where m.user_id = (select auth.uid())::text and m.role = 'manager'
$$;

revoke execute on function public.member_business_ids() from public, anon;
revoke execute on function public.owned_business_ids() from public, anon;
revoke execute on function public.managed_business_ids() from public, anon;
grant execute on function public.member_business_ids() to authenticated, service_role;
grant execute on function public.owned_business_ids() to authenticated, service_role;
grant execute on function public.managed_business_ids() to authenticated, service_role;

-- Nothing of any table for the anonymous key; the lookups before sign-in
-- are functions (0003).
revoke all on all tables in schema public from anon;
alter default privileges in schema public revoke all on tables from anon;

-- businesses: members read; an account creates the row whose id is its
-- own (and reads it back in the same request); only the owner changes or
-- removes it.
alter table public.businesses enable row level security;
create policy businesses_read on public.businesses for select to authenticated
    using (id = (select auth.uid())::text or id in (select public.member_business_ids()));
create policy businesses_create on public.businesses for insert to authenticated
    with check (id = (select auth.uid())::text or id in (select public.owned_business_ids()));
create policy businesses_change on public.businesses for update to authenticated
    using (id in (select public.owned_business_ids()))
    with check (id in (select public.owned_business_ids()));
create policy businesses_remove on public.businesses for delete to authenticated
    using (id in (select public.owned_business_ids()));

-- business_members: an account sees its own memberships and the members
-- of its businesses. Owners add, change and remove members; managers
-- change the branch of, or remove, cashiers, staff and delivery members;
-- nobody writes an owner's membership through the API. Role changes are
-- the owner's alone (trigger below).
alter table public.business_members enable row level security;
create policy members_read on public.business_members for select to authenticated
    using (user_id = (select auth.uid())::text or business_id in (select public.member_business_ids()));
create policy members_add on public.business_members for insert to authenticated
    with check (business_id in (select public.owned_business_ids()) and role <> 'owner');
create policy members_change on public.business_members for update to authenticated
    using (business_id in (select public.owned_business_ids())
           or (business_id in (select public.managed_business_ids()) and role in ('cashier', 'staff', 'delivery')))
    with check ((business_id in (select public.owned_business_ids()) and role <> 'owner')
                or (business_id in (select public.managed_business_ids())
                    and role in ('cashier', 'staff', 'delivery')));
create policy members_remove on public.business_members for delete to authenticated
    using (business_id in (select public.owned_business_ids())
           or (business_id in (select public.managed_business_ids()) and role in ('cashier', 'staff', 'delivery')));

-- A stolen staff or manager token must not promote anyone: a changed role
-- needs the business's owner. Invoker rights, so current_user is the API
-- role of the caller; the owner-checked linking function runs as its
-- definer and passes.
create function public.members_guard_role()
returns trigger
language plpgsql
set search_path = ''
as $$
begin
    if current_user in ('authenticated', 'anon')
       and new.role is distinct from old.role
       and not (old.business_id in (select public.owned_business_ids())
                and new.business_id in (select public.owned_business_ids())) then
        raise exception 'Only the owner of the business can change roles' using errcode = '42501';
    end if;
    return new;
end
$$;
create trigger members_guard_role before update on public.business_members
    for each row execute function public.members_guard_role();

-- profiles: one's own row, and the people of one's businesses (a
-- business's id is its owner's account id). Only the trigger on the
-- platform's accounts writes it: an account that could rewrite its
-- address here could pose as another to its colleagues' lookups by
-- e-mail.
alter table public.profiles enable row level security;
create policy profiles_read on public.profiles for select to authenticated
    using (id = (select auth.uid())::text
           or id in (select public.member_business_ids())
           or id in (select m.user_id from public.business_members m
                     where m.business_id in (select public.member_business_ids())));

-- The synced tables: every member of the business reads and writes them
-- (0006_roles.sql narrows the writes by role).
do $$
declare
    t text;
begin
    foreach t in array array['orders', 'order_items', 'order_services', 'order_add_ons', 'payments', 'customers',
                             'branches', 'inventory_items', 'inventory_movements', 'shop_services', 'expenses',
                             'shop_settings', 'sms_templates']
    loop
        execute format('alter table public.%I enable row level security', t);
        execute format('create policy %I on public.%I for all to authenticated '
                       'using (business_id in (select public.member_business_ids())) '
                       'with check (business_id in (select public.member_business_ids()))',
                       t || '_of_members', t);
    end loop;
end
$$;

commit;
